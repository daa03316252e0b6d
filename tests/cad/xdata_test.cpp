// The program's data in the drawing: one extended-data value at a time, the axes of a detail,
// the band string, the article id and the check before writing into another article's drawing.
#include "cad/xdata.h"

#include "cad/acadobj.h"
#include "cad_support.h"
#include "platform/acad/fixtures.h"
#include "platform/win/sysutils.h"

namespace {

using acad::XDataList;

// Turns a list into one line of text so that a whole list can be compared at once and a failure is
// readable: code 1071 with 7 becomes "1071=7", and a point becomes "1013=(0 0.5 1)".
QString Describe(const XDataList &data)
{
    QStringList parts;
    for (const acad::XDatum &d : data) {
        QString value = d.value.toString();
        // The exact type is checked as well, so that a value which could merely be converted to an
        // array of doubles is not printed as a point.
        if (d.value.canConvert<ax::DoubleArray>() && d.value.metaType() == QMetaType::fromType<ax::DoubleArray>()) {
            QStringList numbers;
            for (double x : d.value.value<ax::DoubleArray>())
                numbers << win::FloatToStr(x);
            value = "(" + numbers.join(" ") + ")";
        }
        parts << QString::number(d.code) + "=" + value;
    }
    return parts.join(", ");
}

TEST_F(StandInDrawing, SetXDataValueReplacesAppendsOrCreates)
{
    struct Case {
        const char *name;
        XDataList before;
        int code;
        QVariant value;
        QString after;
    };
    // Code 1070 holds a 16-bit integer and 1071 a 32-bit one, which is why the values for 1070 are
    // given as qint16. Where a code occurs twice the later entry is replaced, the same one that
    // GetXDataValue reads.
    const Case cases[] = {
        {"no data: a fresh list", {}, 1071, 7, "1001=Qarix, 1071=7"},
        {"code present: replaced", {{1001, "Qarix"}, {1000, "1;1;1;1;1;T;A;"}, {1071, -1}}, 1071, 12,
         "1001=Qarix, 1000=1;1;1;1;1;T;A;, 1071=12"},
        {"code absent: appended", {{1001, "Qarix"}, {1071, 3}}, 1070, qint16(-1), "1001=Qarix, 1071=3, 1070=-1"},
        {"code twice: the later one replaced", {{1001, "Qarix"}, {1070, qint16(1)}, {1071, 3}, {1070, qint16(2)}}, 1070,
         qint16(9), "1001=Qarix, 1070=1, 1071=3, 1070=9"},
        // The appended (1001, name) opens another application's list, as in the drawing program.
        {"the application name is never replaced", {{1001, "Qarix"}, {1071, 3}}, 1001, "Other",
         "1001=Qarix, 1071=3"},
        {"a point", {{1001, "Qarix"}}, 1013, ax::FromPoint(0, 0.5, 1), "1001=Qarix, 1013=(0 0.5 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto solid = Model().AddSolid(acad::fixtures::Box(600, 400, 16));
        // Without this call the solid has no data under the program's name at all, which is what
        // the first case needs.
        if (!c.before.isEmpty())
            solid->SetXData(c.before);
        // A second application's list on the same solid. It shows that a write under one name
        // leaves the lists under other names as they were.
        solid->SetXData({{1001, "Qarix_group"}, {1000, "Doors"}});
        SetXDataValue(solid->Ref(), XDataApp, c.code, c.value);
        EXPECT_EQ(c.after, Describe(solid->XData(XDataApp)));
        EXPECT_EQ("1001=Qarix_group, 1000=Doors", Describe(solid->XData(XDataGroupApp))) << "other data untouched";
    }
}

TEST_F(StandInDrawing, GetXDataValueGivesTheLastEntryOrNull)
{
    auto solid = Model().AddSolid(acad::fixtures::Box(600, 400, 16));
    solid->SetXData({{1001, "Qarix"}, {1070, qint16(1)}, {1071, 5}, {1070, qint16(2)}, {1010, ax::FromPoint(1, 0, 0)}});
    Layer("Locked");
    solid->SetLayer("Locked");
    // Locked last, after the data and the layer have been set, because writing to an entity on a
    // locked layer raises an error.
    Layer("Locked").SetLock(true);
    const ax::Object entity = solid->Ref();

    // Code 1070 was stored twice, with 1 and then 2; the last entry counts.
    EXPECT_EQ(2, GetXDataValue(entity, XDataApp, 1070).toInt());
    EXPECT_EQ(5, GetXDataValue(entity, XDataApp, 1071).toInt());
    EXPECT_EQ((ax::DoubleArray{1, 0, 0}), ax::ToDoubleArray(GetXDataValue(entity, XDataApp, 1010)));
    // A missing code and a missing application both give null rather than an error, so callers can
    // ask without checking first.
    EXPECT_TRUE(ax::IsNull(GetXDataValue(entity, XDataApp, 1000)));
    EXPECT_TRUE(ax::IsNull(GetXDataValue(entity, XDataColorsApp, 1000)));

    // The injected failure is used up by the read on the next line, which turns it into null. The
    // read at the end of the test succeeds again.
    running->InjectFailure("GetXData", 1, "Data unreadable");
    EXPECT_TRUE(ax::IsNull(GetXDataValue(entity, XDataApp, 1071)));

    // Reading hides errors but writing must not: the caller has to learn that nothing was stored.
    // The value read afterwards is still 5.
    try {
        SetXDataValue(entity, XDataApp, 1071, 6);
        ADD_FAILURE() << "a write on a locked layer must raise";
    } catch (const ax::AutomationError &) {
    }
    EXPECT_EQ(5, GetXDataValue(entity, XDataApp, 1071).toInt());
}

TEST_F(StandInDrawing, UnreadableDataIsReplacedByAFreshList)
{
    auto solid = Model().AddSolid(acad::fixtures::Box(600, 400, 16));
    solid->SetXData({{1001, "Qarix"}, {1071, 5}});
    // SetXDataValue reads the old list before it writes. When that read fails it starts from an
    // empty list, so the 5 stored under 1071 is gone and only the name and the new value remain.
    running->InjectFailure("GetXData", 1, "Data unreadable");
    SetXDataValue(solid->Ref(), XDataApp, 1070, qint16(3));
    EXPECT_EQ("1001=Qarix, 1070=3", Describe(solid->XData(XDataApp)));
}

TEST_F(StandInDrawing, DetailAxesFromExtendedData)
{
    struct Case {
        const char *name;
        XDataList data;
        TVector3 first, second;
    };
    // Code 1010 holds the first axis and 1013 the second. Only the second is normalised: (3, 0, 4)
    // has length 5 and becomes (0.6, 0, 0.8), while (0, 2, 0) keeps its length of 2.
    const Case cases[] = {
        {"both axes, the second normalised",
         {{1001, "Qarix"}, {1010, ax::FromPoint(0, 2, 0)}, {1013, ax::FromPoint(3, 0, 4)}}, {0, 2, 0}, {0.6, 0, 0.8}},
        {"none", {}, {0, 0, 0}, {0, 0, 0}},
        {"first only", {{1001, "Qarix"}, {1010, ax::FromPoint(1, 0, 0)}}, {1, 0, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto solid = Model().AddSolid(acad::fixtures::Box(600, 400, 16));
        if (!c.data.isEmpty())
            solid->SetXData(c.data);
        // Filled with nines so that an axis without data must really be set to zero, not just left
        // alone.
        TVector3 first{9, 9, 9}, second{9, 9, 9};
        GetDetailXDataVectors(solid->Ref(), first, second);
        EXPECT_TRUE(VectorsEqualEps(c.first, first, 1e-12));
        EXPECT_TRUE(VectorsEqualEps(c.second, second, 1e-12));
    }
}

TEST(BandString, FieldsFillTheSlotsTheyHave)
{
    struct Case {
        QString text;
        QList<int> keys;
        QString rest;
    };
    // A field that is missing or not a number leaves its slot alone: "1;2;3" keeps 8 and 9, and
    // the x keeps 6. The sixth field goes into rest, and whatever follows it is ignored. An empty
    // sixth field clears rest, while no sixth field leaves it as it was.
    const Case cases[] = {
        {"1;12;1;1;1;Side;Kitchen;", {1, 12, 1, 1, 1}, "Side"},
        {"1;2;3", {1, 2, 3, 8, 9}, "was"},
        {"1;x;3;4;5;T;A;", {1, 6, 3, 4, 5}, "T"},
        {"1;2;3;4;5", {1, 2, 3, 4, 5}, "was"},
        {"1;2;3;4;5;;", {1, 2, 3, 4, 5}, ""},
        {"", {5, 6, 7, 8, 9}, "was"},
        {"4;5;6;7;8;Door", {4, 5, 6, 7, 8}, "Door"},
    };
    for (const Case &c : cases) {
        // Recognisable starting values, different from those in the text at the same place, show
        // which slots were written.
        int keys[5] = {5, 6, 7, 8, 9};
        QString rest = "was";
        SplitBandString(c.text, keys, rest);
        EXPECT_EQ(c.keys, QList<int>(std::begin(keys), std::end(keys))) << c.text.toStdString();
        EXPECT_EQ(c.rest, rest) << c.text.toStdString();
    }
}

TEST_F(StandInDrawing, ArticleIdInTheDrawing)
{
    const ax::Object doc = Doc().Ref();
    EXPECT_EQ(-1, GetDrawingUid(doc)) << "no dictionary";

    SetDrawingArticleId(41, doc);
    // Storing a second id must overwrite the first record, not add another; the count below checks
    // that.
    SetDrawingArticleId(42, doc);
    EXPECT_EQ(42, GetDrawingUid(doc));
    const ax::Object dictionary = doc.GetObject("Dictionaries").CallObject("Item", {"Qx_dict"});
    // An assertion, because the lines below take item 0 of the dictionary.
    ASSERT_EQ(1, ax::ToInt(dictionary.Get("Count"))) << "one record";
    QVariant types, values;
    dictionary.CallObject("Item", {0}).Call("GetXRecordData", {ax::Out(types), ax::Out(values)});
    EXPECT_EQ((ax::Int16Array{1071}), ax::ToInt16Array(types)) << "one datum";

    // The same number 42 under code 1070 instead of 1071: the id is accepted only under the code
    // it was written with.
    dictionary.CallObject("Item", {0}).Call("SetXRecordData",
                                            {QVariant::fromValue(ax::Int16Array{1070}), QVariantList{qint16(42)}});
    EXPECT_EQ(-1, GetDrawingUid(doc)) << "first datum of another code";

    // A record that cannot be read gives -1, the same answer as no record, and no error reaches
    // the caller.
    running->InjectFailure("GetXRecordData", 1, "Record unreadable");
    EXPECT_EQ(-1, GetDrawingUid(doc));
}

TEST_F(StandInDrawing, ArticleIdKeepsOtherRecordsOfTheDictionary)
{
    const ax::Object doc = Doc().Ref();
    // The dictionary exists already, with a record of its own. Storing the id has to use this
    // dictionary and add to it, so that two records are counted at the end.
    const ax::Object dictionary = doc.GetObject("Dictionaries").CallObject("Add", {"Qx_dict"});
    dictionary.CallObject("AddXRecord", {"notes"});
    EXPECT_EQ(-1, GetDrawingUid(doc)) << "no record uid";
    SetDrawingArticleId(7, doc);
    EXPECT_EQ(7, GetDrawingUid(doc));
    EXPECT_EQ(2, ax::ToInt(dictionary.Get("Count")));
}

TEST(ArticleCheck, AsksWhenTheDrawingBelongsToAnother)
{
    const QString question = QStringLiteral(
        "Article drawing opened in AutoCAD does not conform with article you have selected.\nPut numbers anyway?");
    struct Case {
        const char *name;
        int stored; // -1: none
        int article;
        QList<bool> answers;
        bool goOn;
        bool asked;
    };
    // A drawing without an id reads as -1, which matches no article here, so the question is asked
    // just as for a foreign drawing.
    const Case cases[] = {
        {"same article", 42, 42, {}, true, false},
        {"another article, Yes", 41, 42, {true}, true, true},
        {"another article, No", 41, 42, {false}, false, true},
        {"no id in the drawing", -1, 42, {false}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new application for each case, so that an id stored by one case is not found by the
        // next.
        acad::RunningApplication app;
        if (c.stored >= 0)
            SetDrawingArticleId(c.stored, app->ActiveDocument()->Ref());
        vcl::ScopedDialogs script;
        // Answers are queued before the call, because the question is shown and answered inside
        // it.
        for (bool yes : c.answers)
            script->Answer(yes);
        TAbstrAcadObj acad;
        EXPECT_EQ(c.goOn, ConfirmDrawingArticle(acad, c.article, msg::AskWrongDrawingPutNumbers));
        EXPECT_EQ(c.asked ? QStringList{question} : QStringList{}, script->Texts());
    }
}

TEST_F(StandInDrawing, CheckDrawingArticleGivesTheConnectionOrNone)
{
    SetDrawingArticleId(41, Doc().Ref());
    dialogs->Answer(false);
    // No means no connection: the caller gets a null pointer and must check for it.
    EXPECT_EQ(nullptr, CheckDrawingArticle(42));
    dialogs->Answer(true);
    auto acad = CheckDrawingArticle(42);
    ASSERT_NE(nullptr, acad);
    EXPECT_TRUE(acad->FDoc == Doc().Ref());
    // The stored id is 41, so this call asks nothing; that is why only two questions are counted
    // at the end.
    EXPECT_NE(nullptr, CheckDrawingArticle(41));
    EXPECT_EQ(QStringLiteral("Article drawing opened in AutoCAD does not conform with article you have selected.\n"
                             "continue anyway?"),
              dialogs->Texts().value(0));
    EXPECT_EQ(2, dialogs->Texts().size());
}

} // namespace
