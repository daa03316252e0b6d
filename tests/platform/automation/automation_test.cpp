/*
 * Checks name-based late-bound calls, the conversion of loosely typed arguments and the lookup of
 * running objects, all within one process. A small server answers calls through a member table,
 * and the tests reach it through ax::Object, so names, argument lists and errors take the same
 * path as a client's. Failures are compared by their message text. The running-object
 * registrations outlive a single call, so that test undoes its own.
 */
#include "platform/automation/automation.h"
#include "platform/automation/members.h"

#include <gtest/gtest.h>
#include "support/automationerrors.h"

namespace {

using testsupport::ErrorOf;

// A small server: one property, one method with an out parameter.
class Counter : public ax::Dispatch {
public:
    QVariant Invoke(ax::CallKind kind, const QString &member, QVariantList &args) override
    {
        // Built on the first call and shared by all instances, so the handlers get the object as
        // self and capture nothing.
        static const auto table = ax::Members<Counter>()
            .Get("Value", [](Counter &self) { return QVariant(self.value); })
            .Put("Value", [](Counter &self, const QVariant &v) { self.value = ax::ToInt(v); })
            .Method("Split", [](Counter &self, QVariantList &a) {
                // Both slots must exist before they are assigned by index. With value 42 they
                // receive 4 and 42 % 10 = 2, which reach the caller's variables through ax::Out.
                ax::RequireArgs(a, 2, 2);
                a[0] = self.value / 10;
                a[1] = self.value % 10;
                return QVariant(true);
            });
        QVariant result;
        if (!table.Invoke(*this, kind, member, args, result))
            throw ax::AutomationError(ax::kUnknownName);
        return result;
    }
    int value = 0;
};

TEST(Automation, MembersByNameWithoutRegardToCase)
{
    auto counter = std::make_shared<Counter>();
    ax::Object o(counter);
    o.Put("VALUE", 42);
    EXPECT_EQ(o.Get("value").toInt(), 42);
    EXPECT_EQ(o.Call("Value").toInt(), 42); // a property read the way late binding calls it

    QVariant tens, units;
    EXPECT_TRUE(o.Call("split", {ax::Out(tens), ax::Out(units)}).toBool());
    EXPECT_EQ(tens.toInt(), 4);
    EXPECT_EQ(units.toInt(), 2);

    EXPECT_EQ(ErrorOf([&] { o.Get("Missing"); }), "Unknown name.");
    // A known name used in the wrong way is told apart from an unknown one: Split exists but is a
    // method, so it cannot be put.
    EXPECT_EQ(ErrorOf([&] { o.Put("Split", 1); }), "Member not found.");
    EXPECT_EQ(ErrorOf([&] { o.Call("Split", {1}); }), "Invalid number of parameters.");
    EXPECT_EQ(ErrorOf([&] { o.GetObject("Value"); }), "Type mismatch.");
    EXPECT_EQ(ErrorOf([] { ax::Object().Get("Value"); }), "Object variable not set");
}

TEST(Automation, ArgumentConversions)
{
    struct Case {
        QVariant value;
        int asInt;
        double asDouble;
        QString asText;
    };
    // Text follows the same rounding as numbers: "2,5" is read as 2.5 and then becomes 2. True
    // counts as -1, and an empty variant as 0 or "".
    const Case cases[] = {
        {2.5, 2, 2.5, "2.5"},      // halves to even
        {3.5, 4, 3.5, "3.5"},
        {QString("12"), 12, 12, "12"},
        {QString("2,5"), 2, 2.5, "2,5"},
        {true, -1, -1, "True"},
        {QVariant::fromValue(qint16(-7)), -7, -7, "-7"},
        {QVariant(), 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(ax::ToInt(c.value), c.asInt);
        EXPECT_DOUBLE_EQ(ax::ToDouble(c.value), c.asDouble);
        EXPECT_EQ(ax::ToString(c.value), c.asText);
    }
    EXPECT_EQ(ErrorOf([] { ax::ToInt(QString("twelve")); }), "Type mismatch.");
    // Unlike the empty variant above, Null does not become 0.
    EXPECT_EQ(ErrorOf([] { ax::ToInt(ax::Null()); }), "Type mismatch.");
    // 40000 is above 32767, the largest 16-bit signed value.
    EXPECT_EQ(ErrorOf([] { ax::ToInt16Array(QVariantList{1, 40000}); }), "Overflow");

    EXPECT_EQ(ax::ToPoint(QVariantList{1, 2.5, QString("3")}), (ax::Point3{1, 2.5, 3}));
    EXPECT_EQ(ErrorOf([] { ax::ToPoint(QVariant::fromValue(ax::DoubleArray{1, 2})); }), "Type mismatch.");

    ax::Matrix m = ax::Matrix::Identity();
    // The shift along X sits in the last column of the first row, so swapping rows and columns
    // would fail here.
    m.m[0][3] = 5;
    const QVariantList rows{QVariantList{1, 0, 0, 5}, QVariantList{0, 1, 0, 0}, QVariantList{0, 0, 1, 0},
                            QVariantList{0, 0, 0, 1}};
    EXPECT_EQ(ax::ToMatrix(rows), m);
    EXPECT_EQ(ax::ToMatrix(ax::FromMatrix(m)), m);
}

TEST(Automation, RunningObjects)
{
    EXPECT_EQ(ErrorOf([] { ax::GetActiveObject("Test.Counter"); }), "Operation unavailable");

    ax::Object local(std::make_shared<Counter>());
    ax::RegisterActiveObject("Test.Counter", local);
    EXPECT_TRUE(ax::GetActiveObject("test.counter") == local);
    // Without this the local object could still answer the next lookup instead of the resolver.
    ax::RevokeActiveObject("Test.Counter");

    // A server in another process is found through the resolver.
    ax::Object remote(std::make_shared<Counter>());
    ax::SetActiveObjectResolver([&](const QString &id) { return id == "Test.Counter" ? remote : ax::Object(); });
    EXPECT_TRUE(ax::GetActiveObject("Test.Counter") == remote);
    EXPECT_EQ(ErrorOf([] { ax::GetActiveObject("Other.Server"); }), "Operation unavailable");
    // The resolver holds a reference to remote, a local of this test, so it must be gone before
    // the test returns.
    ax::SetActiveObjectResolver(nullptr);
}

} // namespace
