/*
 * Turns automation values and messages into the bytes that cross between two processes, and back.
 * Outgoing values go through WriteValue or WriteValues into a stream that SetUp has configured,
 * and Frame puts the length in front of the finished payload; on the other side TakeFrame cuts
 * whole payloads from a receive buffer and the reading functions decode them. Write and Read
 * mirror each other tag by tag, so a change to one needs the same change in the other. Input that
 * breaks the format ends in a MalformedMessage. One override, meant for tests, replaces the
 * timeouts and scales the alive interval.
 */
#include "platform/automation/remotewire.h"
#include "platform/automation/remote.h"

#include <QIODevice>
#include <QStringList>
#include <QtEndian>
#include <atomic>

namespace ax {

namespace {
// Atomic, so a thread that reads a timeout while another sets the override gets the old or the new
// number without a data race. Zero or less leaves the built-in times in force.
std::atomic<int> replyTimeoutForTests{0};
}

void SetReplyTimeoutForTests(int milliseconds)
{
    replyTimeoutForTests = milliseconds;
}

} // namespace ax

namespace ax::wire {

MalformedMessage::MalformedMessage() : AutomationError(QStringLiteral("Malformed automation message")) {}

int ReplyTimeout()
{
    // Loaded once into a local, so the number tested is the number returned even if the override
    // changes in between.
    const int t = replyTimeoutForTests.load();
    return t > 0 ? t : kReplyTimeoutMs;
}

int MessageTimeout()
{
    const int t = replyTimeoutForTests.load();
    return t > 0 ? t : kMessageTimeoutMs;
}

int GreetingTimeout()
{
    const int t = replyTimeoutForTests.load();
    return t > 0 ? t : kGreetingTimeoutMs;
}

int AliveInterval()
{
    const int t = replyTimeoutForTests.load();
    // A sixth of the shortened reply timeout, so several signs of life fit into it: 300 gives 50.
    // Integer division turns 5 into 0, which max raises to 1.
    return t > 0 ? std::max(1, t / 6) : kAliveIntervalMs;
}

namespace {

// The byte in front of each value. Both processes rely on these numbers, so one that is in use
// cannot take on another meaning without the peer misreading the body behind it.
enum Tag : quint8 {
    kEmpty = 0,
    kNull = 1,
    kBool = 2,
    kInt16 = 3,
    kInt32 = 4,
    kDouble = 5,
    kString = 6,
    kObject = 7,
    kInt16Array = 8,
    kDoubleArray = 9,
    kVariantList = 10,
    kMatrix = 11,
    kStringList = 12,
};

// Nested variant arrays deeper than this are not data the drawing program sends.
constexpr int kMaxDepth = 16;

[[noreturn]] void Malformed()
{
    throw MalformedMessage();
}

void Write(QDataStream &out, const QVariant &value, const ObjectToId &toId, int depth);
QVariant Read(QDataStream &in, const IdToObject &toObject, int depth);

// A count read from the stream, checked against what the rest of the payload can hold.
quint32 ReadCount(QDataStream &in, int bytesPerItem)
{
    quint32 n = 0;
    in >> n;
    CheckStatus(in);
    // Without a device nothing counts as left, and only a count of zero passes.
    const qint64 left = in.device() ? in.device()->bytesAvailable() : 0;
    // The product is made in 64 bits, as 0xffffffff items of 8 bytes would wrap in 32.
    // bytesPerItem is the least an item can take: with 10 bytes left and 4 per item, a count of 2
    // passes and 3 is refused.
    if (qint64(n) * bytesPerItem > left)
        Malformed();
    return n;
}

// Writes the tag and then the body, calling itself for the items of a variant list. A type without
// a tag raises a type mismatch, and by then the tag and count of an enclosing list may already be
// in the stream, so a payload whose writing threw is incomplete.
void Write(QDataStream &out, const QVariant &value, const ObjectToId &toId, int depth)
{
    // The outer value has depth 0, so depths 0 to 16 pass. Read has the same limit and does not
    // refuse for its depth what was written here.
    if (depth > kMaxDepth)
        throw AutomationError(kTypeMismatch);
    if (IsEmpty(value)) {
        out << quint8(kEmpty);
        return;
    }
    if (IsNull(value)) {
        out << quint8(kNull);
        return;
    }
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::Bool:
        out << quint8(kBool) << value.toBool();
        return;
    case QMetaType::Short:
        out << quint8(kInt16) << value.value<qint16>();
        return;
    case QMetaType::Int:
        out << quint8(kInt32) << qint32(value.toInt());
        return;
    case QMetaType::Double:
        out << quint8(kDouble) << value.toDouble();
        return;
    case QMetaType::QString:
        out << quint8(kString) << value.toString();
        return;
    case QMetaType::QStringList:
        out << quint8(kStringList) << value.toStringList();
        return;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        out << quint8(kVariantList) << quint32(list.size());
        for (const QVariant &v : list)
            Write(out, v, toId, depth + 1);
        return;
    }
    default:
        break;
    }
    // The program's own types get their ids at run time, so they cannot be case labels in the
    // switch above and are compared one by one.
    if (type == QMetaType::fromType<Object>()) {
        const Object object = value.value<Object>();
        // A null object gets the reserved id without asking toId. toId must not give that id to a
        // real object, which would read back as null.
        out << quint8(kObject) << (object.IsNull() ? kNullObjectId : toId(object));
        return;
    }
    if (type == QMetaType::fromType<Int16Array>()) {
        const Int16Array a = value.value<Int16Array>();
        out << quint8(kInt16Array) << quint32(a.size());
        for (qint16 v : a)
            out << v;
        return;
    }
    if (type == QMetaType::fromType<DoubleArray>()) {
        const DoubleArray a = value.value<DoubleArray>();
        out << quint8(kDoubleArray) << quint32(a.size());
        for (double v : a)
            out << v;
        return;
    }
    // No count goes out: both sides take the dimensions from the Matrix type and go through it row
    // by row.
    if (type == QMetaType::fromType<Matrix>()) {
        const Matrix m = value.value<Matrix>();
        out << quint8(kMatrix);
        for (const auto &row : m.m)
            for (double v : row)
                out << v;
        return;
    }
    throw AutomationError(kTypeMismatch);
}

QVariant Read(QDataStream &in, const IdToObject &toObject, int depth)
{
    // The payload decides how deep lists nest, so this limit bounds the recursion and the stack it
    // uses.
    if (depth > kMaxDepth)
        Malformed();
    quint8 tag = 0;
    in >> tag;
    CheckStatus(in);
    QVariant result;
    switch (tag) {
    case kEmpty:
        break;
    case kNull:
        result = Null();
        break;
    case kBool: {
        bool b = false;
        in >> b;
        result = b;
        break;
    }
    case kInt16: {
        qint16 v = 0;
        in >> v;
        result = QVariant::fromValue(v);
        break;
    }
    case kInt32: {
        qint32 v = 0;
        in >> v;
        result = int(v);
        break;
    }
    case kDouble: {
        double v = 0;
        in >> v;
        result = v;
        break;
    }
    case kString:
        result = ReadString(in);
        break;
    case kStringList: {
        // An item takes at least the 4 bytes of its own length, even when the text is empty.
        const quint32 n = ReadCount(in, 4);
        QStringList s;
        s.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            s.append(ReadString(in));
        result = s;
        break;
    }
    case kObject: {
        quint32 id = 0;
        in >> id;
        // Checked before the id is used: a failed read leaves 0, which is kRootId, and toObject
        // would be asked for the root object.
        CheckStatus(in);
        result = FromObject(id == kNullObjectId ? Object() : toObject(id));
        break;
    }
    case kInt16Array: {
        const quint32 n = ReadCount(in, 2);
        Int16Array a;
        a.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            qint16 v = 0;
            in >> v;
            a.append(v);
        }
        result = QVariant::fromValue(a);
        break;
    }
    case kDoubleArray: {
        const quint32 n = ReadCount(in, 8);
        DoubleArray a;
        a.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            double v = 0;
            in >> v;
            a.append(v);
        }
        result = QVariant::fromValue(a);
        break;
    }
    case kVariantList: {
        // An item takes at least 1 byte, its tag; an empty or null value has nothing more.
        const quint32 n = ReadCount(in, 1);
        QVariantList list;
        list.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            list.append(Read(in, toObject, depth + 1));
        result = list;
        break;
    }
    case kMatrix: {
        Matrix m;
        for (auto &row : m.m)
            for (double &v : row)
                in >> v;
        result = FromMatrix(m);
        break;
    }
    default:
        Malformed();
    }
    // Catches the bodies read without a check of their own: a number, array or matrix cut short
    // raises here, before the result is returned.
    CheckStatus(in);
    return result;
}

} // namespace

// Has to run before the first byte is written or read. The version fixes how Qt lays out its
// types, and ReadString counts on the little-endian order when it peeks at a length.
void SetUp(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_6_0);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

void CheckStatus(const QDataStream &stream)
{
    if (stream.status() != QDataStream::Ok)
        Malformed();
}

void WriteValue(QDataStream &out, const QVariant &value, const ObjectToId &toId)
{
    Write(out, value, toId, 0);
}

QVariant ReadValue(QDataStream &in, const IdToObject &toObject)
{
    return Read(in, toObject, 0);
}

// The count has no tag in front, so only ReadValues can read the result, not ReadValue. Each value
// starts at depth 0, so this outer list uses up no level of nesting.
void WriteValues(QDataStream &out, const QVariantList &values, const ObjectToId &toId)
{
    out << quint32(values.size());
    for (const QVariant &v : values)
        Write(out, v, toId, 0);
}

QVariantList ReadValues(QDataStream &in, const IdToObject &toObject)
{
    const quint32 n = ReadCount(in, 1);
    QVariantList values;
    values.reserve(n);
    for (quint32 i = 0; i < n; ++i)
        values.append(Read(in, toObject, 0));
    return values;
}

QString ReadString(QDataStream &in)
{
    // A byte count (all ones for a null text), then UTF-16 in the stream's byte order.
    QIODevice *device = in.device();
    // Peeked rather than read, so the stream operator below still finds the length in its place.
    const QByteArray head = device ? device->peek(4) : QByteArray();
    if (head.size() < 4)
        Malformed();
    const quint32 bytes = qFromLittleEndian<quint32>(head.constData());
    // An odd count cannot be whole UTF-16 units. The four peeked bytes still count as available,
    // hence the minus 4: with 10 bytes in the device, a text of 6 bytes passes and one of 8 is
    // refused.
    if (bytes != 0xffffffffu && (bytes % 2 != 0 || qint64(bytes) > device->bytesAvailable() - 4))
        Malformed();
    QString text;
    in >> text;
    CheckStatus(in);
    return text;
}

QList<quint32> ReadIds(QDataStream &in)
{
    const quint32 n = ReadCount(in, 4);
    QList<quint32> ids;
    ids.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        quint32 id = 0;
        in >> id;
        ids.append(id);
    }
    CheckStatus(in);
    return ids;
}

QByteArray Signal(MessageType type)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    SetUp(out);
    out << quint8(type);
    return payload;
}

QByteArray Hello()
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    SetUp(out);
    out << quint8(kHello) << kProtocolVersion;
    return payload;
}

QByteArray Frame(const QByteArray &payload)
{
    QByteArray frame(4, Qt::Uninitialized);
    // The length counts the payload without its own four bytes: the 5 bytes of Hello make a frame
    // of 9.
    qToLittleEndian<quint32>(quint32(payload.size()), frame.data());
    frame.append(payload);
    return frame;
}

bool TakeFrame(QByteArray &buffer, QByteArray &payload)
{
    if (buffer.size() < 4)
        return false;
    const quint32 length = qFromLittleEndian<quint32>(buffer.constData());
    // Tested before waiting for the body, so an excessive length raises as soon as its four bytes
    // are there, not after the buffer has grown towards it.
    if (length > kMaxFrameBytes)
        Malformed();
    if (quint64(buffer.size()) < 4ull + length)
        return false;
    payload = buffer.mid(4, length);
    // What follows the frame stays for the next call: a buffer of 12 bytes with a payload of 5
    // keeps its last 3.
    buffer.remove(0, 4 + length);
    return true;
}

// Steps over whole frames by their lengths without taking them. With a payload of 5 bytes and then
// 3 more bytes in the buffer, the position goes from 0 to 9, where 3 bytes are too few for a
// length, so the result is 9 with a length of 0.
qsizetype PartialFrame(const QByteArray &buffer, quint32 &length)
{
    qsizetype at = 0;
    for (;;) {
        length = 0;
        if (at == buffer.size())
            return -1;
        if (buffer.size() - at < 4)
            return at;
        length = qFromLittleEndian<quint32>(buffer.constData() + at);
        // The sum is made in 64 bits because the announced length can be any number here: in 32
        // bits, 4 + 0xfffffffe would wrap to 2 and the frame would count as whole.
        if (quint64(buffer.size() - at) < 4ull + length)
            return at;
        at += 4 + qsizetype(length);
    }
}

} // namespace ax::wire
