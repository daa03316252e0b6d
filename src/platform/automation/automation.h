#pragma once
// Late-bound automation: objects reached by member name, values carried in QVariant, refusals
// raised as AutomationError with the server's own text. The drawing program is reached only
// through this layer, in the same process (tests) or, through a proxy Dispatch, in another one.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <array>
#include <exception>
#include <functional>
#include <memory>

namespace ax {

// A refused call: the text is the one the server gives (for example "On locked layer").
class AutomationError : public std::exception {
public:
    explicit AutomationError(const QString &text);
    const QString &Text() const { return text_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString text_;
    QByteArray utf8_;
};

// The server went away or stopped answering: no later call can succeed either.
class ConnectionLost : public AutomationError {
public:
    using AutomationError::AutomationError;
};

enum class CallKind { Get, Put, Call };

// The whole dispatch interface: one member by name, arguments in and (by reference) out.
// Everything that crosses it is a value of the kinds below, so a proxy can carry it elsewhere.
class Dispatch {
public:
    virtual ~Dispatch() = default;
    // `args` are by reference: the callee may replace any of them (out parameters).
    // A put passes the new value as the last argument.
    virtual QVariant Invoke(CallKind kind, const QString &member, QVariantList &args) = 0;
};

// A reference to an automation object; copies share the object.
class Object {
public:
    Object() = default;
    explicit Object(std::shared_ptr<Dispatch> target) : target_(std::move(target)) {}

    bool IsNull() const { return !target_; }
    explicit operator bool() const { return bool(target_); }
    Dispatch *Target() const { return target_.get(); }
    const std::shared_ptr<Dispatch> &Shared() const { return target_; }
    bool operator==(const Object &other) const { return target_ == other.target_; }

    // Property get (also a method without a result of its own, as late binding allows).
    QVariant Get(const QString &name, const QVariantList &args = {}) const;
    void Put(const QString &name, const QVariant &value) const;
    // Method call. Arguments made with Out() receive the callee's values after the call.
    QVariant Call(const QString &name, const QVariantList &args = {}) const;
    // The same, for members whose result is an object; "Type mismatch." when it is not one.
    Object GetObject(const QString &name, const QVariantList &args = {}) const;
    Object CallObject(const QString &name, const QVariantList &args = {}) const;

private:
    QVariant Invoke(CallKind kind, const QString &name, const QVariantList &args) const;
    std::shared_ptr<Dispatch> target_;
};

// Value kinds besides the plain ones (bool, qint16, int, double, QString):
using Int16Array = QList<qint16>;   // extended-data type codes
using DoubleArray = QList<double>;  // points (three doubles) and other coordinate lists
// A 4 x 4 matrix of doubles, m[row][column], translation in column 3.
struct Matrix {
    std::array<std::array<double, 4>, 4> m{};
    static Matrix Identity();
    bool operator==(const Matrix &other) const { return m == other.m; }
};
using Point3 = std::array<double, 3>;

// By-reference argument: Out(v) passes v's current value and stores the callee's value in v.
struct OutRef {
    QVariant *target = nullptr;
};
QVariant Out(QVariant &target);

// Empty (an invalid QVariant) stands for "no value" and for an omitted optional argument;
// Null is the explicit null value.
QVariant Null();
bool IsEmpty(const QVariant &value);
bool IsNull(const QVariant &value);
bool IsObject(const QVariant &value);

QVariant FromObject(const Object &object);
QVariant FromPoint(double x, double y, double z);
QVariant FromPoint(const Point3 &point);
QVariant FromMatrix(const Matrix &matrix);

// Conversions as the server applies them to arguments; "Type mismatch." when impossible.
bool ToBool(const QVariant &value);
int ToInt(const QVariant &value);
double ToDouble(const QVariant &value);
QString ToString(const QVariant &value);
Object ToObject(const QVariant &value);
Point3 ToPoint(const QVariant &value);
DoubleArray ToDoubleArray(const QVariant &value);
Int16Array ToInt16Array(const QVariant &value);
QVariantList ToVariantList(const QVariant &value);
Matrix ToMatrix(const QVariant &value);

// The running servers, by registered name (matched without regard to case).
void RegisterActiveObject(const QString &progId, const Object &object);
void RevokeActiveObject(const QString &progId);
// The registered server, else what the resolver finds (another process); raises when none runs.
Object GetActiveObject(const QString &progId);
// Looks for a server outside this process; returns a null Object when there is none.
using ActiveObjectResolver = std::function<Object(const QString &progId)>;
void SetActiveObjectResolver(ActiveObjectResolver resolver);

// Error texts of the automation layer itself.
extern const char *const kTypeMismatch;       // "Type mismatch."
extern const char *const kUnknownName;        // "Unknown name."
extern const char *const kMemberNotFound;     // "Member not found."
extern const char *const kBadParamCount;      // "Invalid number of parameters."
extern const char *const kOperationUnavailable; // "Operation unavailable"

} // namespace ax

Q_DECLARE_METATYPE(ax::Object)
Q_DECLARE_METATYPE(ax::Matrix)
Q_DECLARE_METATYPE(ax::OutRef)
