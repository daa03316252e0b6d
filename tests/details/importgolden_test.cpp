// What an import makes of the sample cabinet and of a generated drawing of panels, as a text
// dump of every entry and of the data written back to every solid, compared with the dumps
// committed in golden/. A change to how the import finds equal details or reads the drawing
// must leave these as they are. KORTELO_IMPORT_GOLDEN_OUT=<folder> writes the dumps there
// instead of comparing (to make the files, on the commit they should hold for).
#include "acadhost/sample/cabinet.h"
#include "importfixture.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace {

using namespace acad::fixtures;

QString Number(double value) { return QString::number(value, 'f', 3); }

QString DatumText(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<ax::DoubleArray>()) {
        QStringList parts;
        for (double d : value.value<ax::DoubleArray>())
            parts << QString::number(d, 'f', 6);
        return u'(' + parts.join(u',') + u')';
    }
    if (value.metaType() == QMetaType::fromType<double>())
        return QString::number(value.toDouble(), 'f', 6);
    return value.toString();
}

QStringList DumpEntries(const tDan &list)
{
    QStringList lines{QStringLiteral("entries %1, highest drawing number %2").arg(list.Count()).arg(list.FMaxCadNum)};
    for (int i = 0; i < list.Count(); ++i) {
        const tDet &d = list.Det(i);
        QStringList bands, lengths;
        for (std::size_t edge = 0; edge < 5; ++edge) {
            bands << QString::number(d.FPokr[edge]);
            lengths << Number(d.FPokrLen[edge]);
        }
        lines << QStringLiteral("%1: number %2 drawing %3 amount %4 | %5 x %6 x %7 tip %8 turn %9 rotated %10 | "
                                "layer %11 type '%12' group '%13' material %14 | bands %15 lengths %16")
                     .arg(i)
                     .arg(d.FNum)
                     .arg(d.FCadNum)
                     .arg(d.FAmount)
                     .arg(Number(d.Fx), Number(d.Fy))
                     .arg(d.Fh)
                     .arg(d.Ftip)
                     .arg(d.FPovorot)
                     .arg(d.FRotated)
                     .arg(d.FLayer, d.FType, d.FGroupName)
                     .arg(d.FDSP)
                     .arg(bands.join(u' '), lengths.join(u' '));
    }
    return lines;
}

QStringList DumpXData(const acad::Block &model)
{
    QStringList lines;
    int index = 0;
    for (const auto &entity : model.Entities()) {
        QStringList data;
        for (const acad::XDatum &datum : entity->AllXData())
            data << QStringLiteral("%1=%2").arg(datum.code).arg(DatumText(datum.value));
        lines << QStringLiteral("solid %1 %2: %3").arg(index++).arg(entity->Handle(), data.join(u' '));
    }
    return lines;
}

class ImportGolden : public ImportTest {
protected:
    // A few dozen panels of the shapes a cabinet maker draws: equal ones that merge, some made
    // distinct by a type of their own, standing and turned panels, painted and stored bands,
    // groups and a second layer.
    void AddGeneratedPanels(int count)
    {
        const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
        for (int i = 0; i < count; ++i) {
            acad::Shape shape;
            switch (i % 8) {
            case 0: shape = Box(600, 400, 16); break;
            case 1: shape = RoundedPanel(600, 400, 16, 20, kLowXLowY); break;
            case 2: shape = LPanel(720, 560, 18, 200, 150); break;
            case 3: shape = ChamferedPanel(500, 300, 16, 30, kHighXHighY); break;
            case 4: shape = TurnedAboutZ(Box(600, 400, 16), 30); break;
            case 5: shape = Upright(Box(700, 350, 16), Axis::X); break;
            case 6: shape = Box(400 + 10 * (i % 3), 300, 16); break;
            default: shape = Box(600, 400, 16); break;
            }
            const auto solid = AddSolid(shape, {double(i % 8) * 800, double(i / 8) * 800, 0},
                                        i % 10 == 9 ? QStringLiteral("Fronts") : QStringLiteral("0"));
            acad::XDataList data;
            if (i % 8 == 7)
                data << acad::XDatum{1000, QStringLiteral("3;1;5;1;1;Shelf;Kitchen;")};
            else if (i >= 24 && i % 3 == 0)
                data << acad::XDatum{1000, QStringLiteral("1;1;1;1;1;T%1;").arg(i)};
            if (i % 8 == 4) // its own axes: measured on an aligned copy
                data << acad::XDatum{1010, QVariant::fromValue(ax::DoubleArray{c, s, 0})}
                     << acad::XDatum{1013, QVariant::fromValue(ax::DoubleArray{-s, c, 0})};
            if (!data.isEmpty())
                SetXData(*solid, QStringLiteral("Qarix"), data);
            if (i % 7 == 3)
                SetXData(*solid, QStringLiteral("Qarix_group"), {{1000, QStringLiteral("Shelves")}});
            if (i % 4 == 1)
                PaintSide(*solid, acad::kLowY, 1);
            if (i % 6 == 2)
                PaintSide(*solid, acad::kHighX, 30);
        }
    }

    // Answers for the dialog asked per detail: now and then a step back or a skipped detail. The
    // detail read again after a step back gets another type, so that it takes the place its
    // first reading left free instead of merging into it.
    void ScriptStepsBackAndSkips(int count)
    {
        for (int k = 0; k < count; ++k) {
            DialogAnswer answer;
            if (k % 6 == 5)
                answer.step = -1;
            else if (k % 9 == 4)
                answer.skip = true;
            else if (k % 6 == 0 && k > 0)
                answer.type = QStringLiteral("Redone");
            windows.answers.push_back(answer);
        }
    }

    void CompareWithGolden(const QString &name, const QStringList &dump)
    {
        const QString text = dump.join(u'\n') + u'\n';
        const QString out = qEnvironmentVariable("KORTELO_IMPORT_GOLDEN_OUT");
        if (!out.isEmpty()) {
            QDir().mkpath(out);
            QFile file(QDir(out).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
            return;
        }
        QFile file(qEnvironmentVariable("KORTELO_SOURCE_DIR") + QStringLiteral("/tests/details/golden/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QStringList golden = QString::fromUtf8(file.readAll()).split(u'\n');
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < std::max(golden.size(), lines.size()); ++i)
            ASSERT_EQ(lines.value(i), golden.value(i)) << name.toStdString() << " line " << i + 1;
    }
};

TEST_F(ImportGolden, SampleAndGeneratedDrawingsGiveTheCommittedResults)
{
    struct Case {
        const char *golden;
        bool sample;     // the sample cabinet, else the generated panels
        int imports;     // into the same list; later ones keep the earlier entries out of their merges
        bool askPerDetail;
    };
    const Case cases[] = {
        {"import-sample.txt", true, 1, false},
        {"import-generated.txt", false, 2, false},
        {"import-generated-dialog.txt", false, 1, true},
    };
    Settings.Pok.Ispokrbycolor = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        // Each case in a drawing of its own, which becomes the active one.
        if (c.sample) {
            acadhost::sample::BuildCabinet(*running.app);
        } else {
            running->AddDocument();
            AddGeneratedPanels(40);
        }
        Settings.Napr.Dlg = c.askPerDetail;
        if (c.askPerDetail)
            ScriptStepsBackAndSkips(200);
        tDan list;
        list.FName = QStringLiteral("Kitchen");
        QStringList dump;
        for (int run = 1; run <= c.imports; ++run) {
            list.ImportFromDrawing();
            dump << QStringLiteral("import %1").arg(run) << DumpEntries(list) << DumpXData(Model());
        }
        EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->Texts().join(u'|').toStdString();
        CompareWithGolden(QString::fromLatin1(c.golden), dump);
        windows.answers.clear();
    }
}

} // namespace
