// The main window's statistics commands: the current article's and the whole current order's
// bands and sheet materials in the statistics window.
#include "app/mainwindow.h"

#include "data/database.h"
#include "export/exportframe.h"
#include "settings/messages.h"
#include "ui/wstat.h"

#include <QLabel>

namespace {

// The current row's field, or an empty value when the table has no current row.
QVariant CurrentValue(db::Table &table, const QString &field)
{
    if (!table.Active() || table.IsEmpty())
        return {};
    return table.FieldByName(field).Value();
}

// The window's two data sources on a band and a material query, open while the window is shown
// and closed again however the command ends.
class OpenStatistics {
public:
    OpenStatistics(db::Query &bands, db::Query &materials, const QString &param, int key)
        : bands_(bands), materials_(materials)
    {
        DataBase->SKromka.SetDataSet(&bands_);
        DataBase->SDsp.SetDataSet(&materials_);
        bands_.Close();
        materials_.Close();
        bands_.SetParam(param, key);
        materials_.SetParam(param, key);
        try {
            bands_.Open();
            materials_.Open();
        } catch (...) {
            Close();
            throw;
        }
    }
    ~OpenStatistics() { Close(); }
    OpenStatistics(const OpenStatistics &) = delete;
    OpenStatistics &operator=(const OpenStatistics &) = delete;

private:
    void Close()
    {
        bands_.Close();
        materials_.Close();
    }
    db::Query &bands_;
    db::Query &materials_;
};

void ShowStatistics(db::Query &bands, db::Query &materials, const QString &param, int key, const QString &title)
{
    OpenStatistics statistics(bands, materials, param, key);
    TWStat &window = vcl::MadeOnFirstUse(WStat);
    window.Panel1->setText(title);
    window.exec();
}

} // namespace

void TForm1::ToolButton21Click()
{
    db::PostPending(DataBase->TDetails);
    db::PostPending(DataBase->TUnits);
    const int key = CurrentValue(DataBase->TUnits, QStringLiteral("FKey")).toInt();
    const QString code = CurrentValue(DataBase->TUnits, QStringLiteral("FName")).toString();
    ShowStatistics(DataBase->VUKromka, DataBase->VUDSP, QStringLiteral("punit"), key,
                   FormatMsg(msg::StatArticleTitle, {code}));
}

void TForm1::ToolButton23Click()
{
    db::PostPending(DataBase->TDetails);
    db::PostPending(DataBase->TUnits);
    db::PostPending(DataBase->TZakaz);
    // The sums read the stored values in SQL: every article's details are read first, as the
    // order exports read them, so a value SQL would read as another number is told instead.
    ForEachExportArticle(true, [] {});
    const int key = CurrentValue(DataBase->TZakaz, QStringLiteral("FKey")).toInt();
    const QString number = CurrentValue(DataBase->TZakaz, QStringLiteral("FNum")).toString();
    ShowStatistics(DataBase->VZKromka, DataBase->VZDSP, QStringLiteral("pzakaz"), key,
                   FormatMsg(msg::StatOrderTitle, {number}));
}
