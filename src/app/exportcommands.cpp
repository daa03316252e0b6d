// The main window's cutting-program and Excel export commands, each once for the whole current order and
// once for the current article. A command posts the pending edits first and does nothing unless
// the current article has details. The personal export needs an order (or an article) only.
#include "app/mainwindow.h"

#include "data/database.h"
#include "export/astra.h"
#include "export/bazissoft.h"
#include "export/cutting3.h"
#include "export/dplace.h"
#include "export/excelexport.h"
#include "export/marvold.h"
#include "export/optimizationpro.h"
#include "export/personalexport.h"
#include "export/sawyer.h"

namespace {

bool HasArticleDetails()
{
    return DataBase->TUnits.Active() && !DataBase->TUnits.IsEmpty() && DataBase->TDetails.Active() &&
           !DataBase->TDetails.IsEmpty();
}

// More than a test: it posts the open edits from the details up to the order, even when the answer
// turns out to be false. The answer also depends on the current article, so an order standing on
// an article without details gives false even if its other articles have some.
bool OrderExportReady()
{
    // The posts come before the tests and before a caller opens a material query, so that both
    // work on stored rows and not on an edit still in progress.
    db::PostPending(DataBase->TDetails);
    db::PostPending(DataBase->TUnits);
    db::PostPending(DataBase->TZakaz);
    return DataBase->TZakaz.Active() && !DataBase->TZakaz.IsEmpty() && HasArticleDetails();
}

// The order's own row is not posted here; an edit of it stays pending during an article export.
bool ArticleExportReady()
{
    db::PostPending(DataBase->TDetails);
    db::PostPending(DataBase->TUnits);
    return HasArticleDetails();
}

// The material query of the order or of the current article, open while it lives.
class OpenMaterials {
public:
    // Needs a current row in the table whose key it reads, so the commands make it only after
    // their readiness test. The query belongs to DataBase and is merely borrowed: a second object
    // on the same query would close it under the first.
    explicit OpenMaterials(bool wholeOrder) : query_(wholeOrder ? DataBase->VZDSP : DataBase->VUDSP)
    {
        // Closed first in case it is still open, so that the key is set on a closed query and Open
        // fetches the rows for that key.
        query_.Close();
        if (wholeOrder)
            query_.SetParam(QStringLiteral("pzakaz"), DataBase->TZakaz.FieldByName(QStringLiteral("FKey")).AsInteger());
        else
            query_.SetParam(QStringLiteral("punit"), DataBase->TUnits.FieldByName(QStringLiteral("FKey")).AsInteger());
        query_.Open();
    }
    // Runs on every way out of the command, an exception from the export included.
    ~OpenMaterials() { query_.Close(); }
    OpenMaterials(const OpenMaterials &) = delete;
    OpenMaterials &operator=(const OpenMaterials &) = delete;
    db::Query &Query() { return query_; }

private:
    db::Query &query_;
};

} // namespace

void TForm1::ToolButton24Click()
{
    if (!OrderExportReady())
        return;
    // Lives until the export has returned. The flag here picks the query and the one passed to the
    // export gives the scope, so the two must agree.
    OpenMaterials materials(true);
    ExportCutting3(SaveDialog1, materials.Query(), true);
}

void TForm1::ToolButton19Click()
{
    if (!ArticleExportReady())
        return;
    OpenMaterials materials(false);
    ExportCutting3(SaveDialog1, materials.Query(), false);
}

void TForm1::ToolButton30Click()
{
    // This export takes only the scope flag, so no material query is opened for it.
    if (OrderExportReady())
        ExportMarvold(SaveDialog1, true);
}

void TForm1::ToolButton31Click()
{
    if (ArticleExportReady())
        ExportMarvold(SaveDialog1, false);
}

void TForm1::ExporttoBazisSoftcutting2Click()
{
    if (!OrderExportReady())
        return;
    OpenMaterials materials(true);
    ExportBazisSoft(SaveDialog1, materials.Query(), true);
}

void TForm1::ExporttoBazisSoftcutting1Click()
{
    if (!ArticleExportReady())
        return;
    OpenMaterials materials(false);
    ExportBazisSoft(SaveDialog1, materials.Query(), false);
}

void TForm1::N49Click()
{
    if (OrderExportReady())
        Export2DPlaceText(SaveDialog1, true);
}

void TForm1::N50Click()
{
    if (ArticleExportReady())
        Export2DPlaceText(SaveDialog1, false);
}

void TForm1::N210Click()
{
    if (OrderExportReady())
        Export2DPlace2dp(SaveDialog1, true);
}

void TForm1::N2dp1Click()
{
    if (ArticleExportReady())
        Export2DPlace2dp(SaveDialog1, false);
}

void TForm1::ExporttoCuttingOptimizationPro1Click()
{
    if (OrderExportReady())
        ExportCuttingOptimizationPro(SaveDialog1, true);
}

void TForm1::ExporttoCuttingOptimizationPro2Click()
{
    if (ArticleExportReady())
        ExportCuttingOptimizationPro(SaveDialog1, false);
}

void TForm1::N34Click()
{
    if (OrderExportReady())
        ExportAstra(SaveDialog1, true);
}

void TForm1::N35Click()
{
    if (ArticleExportReady())
        ExportAstra(SaveDialog1, false);
}

void TForm1::WoodySawyer1Click()
{
    if (OrderExportReady())
        ExportSawyer(true);
}

void TForm1::WoodySawyer161Click()
{
    if (ArticleExportReady())
        ExportSawyer(false);
}

void TForm1::N45Click()
{
    // Posts by itself instead of calling OrderExportReady, which would turn away an order whose
    // current article has no details.
    db::PostPending(DataBase->TDetails);
    db::PostPending(DataBase->TUnits);
    db::PostPending(DataBase->TZakaz);
    if (DataBase->TZakaz.Active() && !DataBase->TZakaz.IsEmpty())
        RunPersonalExport(PersonalExportOrder);
}

void TForm1::N46Click()
{
    db::PostPending(DataBase->TDetails);
    db::PostPending(DataBase->TUnits);
    // The order is posted too, unlike in ArticleExportReady, because its key goes to the export
    // along with the article's.
    db::PostPending(DataBase->TZakaz);
    if (DataBase->TUnits.Active() && !DataBase->TUnits.IsEmpty())
        RunPersonalExport(PersonalExportArticle);
}

// Passes the keys of the current rows to the free function of the same name, which the leading ::
// selects. An order with key 12 and no article is passed as 12 and 0.
void TForm1::RunPersonalExport(const char *procName)
{
    const int order = DataBase->TZakaz.FieldByName(QStringLiteral("FKey")).AsInteger();
    const bool hasArticle = DataBase->TUnits.Active() && !DataBase->TUnits.IsEmpty();
    const int article = hasArticle ? DataBase->TUnits.FieldByName(QStringLiteral("FKey")).AsInteger() : 0;
    ::RunPersonalExport(procName, order, article);
}

void TForm1::ToolButton27Click()
{
    if (OrderExportReady())
        ExportExcel(true);
}

void TForm1::ToolButton17Click()
{
    if (ArticleExportReady())
        ExportExcel(false);
}

void TForm1::gg1Click()
{
    if (OrderExportReady())
        ExportExcelDetailed(true);
}

void TForm1::tt1Click()
{
    if (ArticleExportReady())
        ExportExcelDetailed(false);
}

void TForm1::TollekExport1Click()
{
    if (OrderExportReady())
        ExportTollek();
}
