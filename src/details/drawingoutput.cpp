// Numbers, the details list and bands in the drawing, and showing one detail there.
#include "details/drawingoutput.h"

#include "cad/acadobj.h"
#include "cad/lisproutines.h"
#include "cad/xdata.h"
#include "data/database.h"
#include "details/detlist.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"
#include "settings/settings.h"

#include <functional>
#include <vector>

namespace {

// The text style check asks nothing from this version on.
const QString NoFontCheckVersion = QStringLiteral("20.0s (LMS Tech)");
// The list is sent in pieces of whole lines once the buffer holds more than this.
constexpr int ListPieceLength = 50;

// The document's layer object of a recorded layer; null when the name was not recorded.
ax::Object RecordedLayer(TAbstrAcadObj &acad, const QString &name, const TLayer **record = nullptr)
{
    // The record's Index is used as the position in the document's Layers collection, so the index
    // must still match the drawing's layers. Without saved layers, or for a name not among them,
    // the result is an empty object and the callers pass the solid over.
    const TLayer *found = acad.FSavedLayers ? acad.FSavedLayers->FindByName(name) : nullptr;
    if (record)
        *record = found;
    if (!found)
        return {};
    return acad.FDoc.GetObject(QStringLiteral("Layers")).CallObject(QStringLiteral("Item"), {found->Index});
}

bool LayerFlag(const ax::Object &layer, const char *member)
{
    return ax::ToBool(layer.Get(QLatin1String(member)));
}

// The three questions about the current layer, each only when its condition holds; then the
// layer is made usable as far as needed. False when the user declined.
bool PrepareCurrentLayer(TAbstrAcadObj &acad, msg::Id locked, msg::Id frozen, msg::Id off, bool lookAtFreeze)
{
    // All the questions come before the first change, so a refusal at any of them leaves the layer
    // exactly as it was.
    const ax::Object layer = acad.FDoc.GetObject(QStringLiteral("ActiveLayer"));
    const bool isLocked = LayerFlag(layer, "Lock");
    const bool isFrozen = lookAtFreeze && LayerFlag(layer, "Freeze");
    // LayerOn has the opposite sense of the other two flags: true means usable, while Lock and
    // Freeze mean a hindrance when true.
    const bool isOff = !LayerFlag(layer, "LayerOn");
    if (isLocked && !vcl::MessageYesNo(LoadStr(locked)))
        return false;
    if (isFrozen && !vcl::MessageYesNo(LoadStr(frozen)))
        return false;
    if (isOff && !vcl::MessageYesNo(LoadStr(off)))
        return false;
    if (isLocked)
        layer.Put(QStringLiteral("Lock"), false);
    if (isFrozen)
        layer.Put(QStringLiteral("Freeze"), false);
    if (isOff)
        layer.Put(QStringLiteral("LayerOn"), true);
    return true;
}

// A text style without a fixed height takes the height of the settings.
void SetTextHeight(TAbstrAcadObj &acad)
{
    const ax::Object style = acad.FDoc.GetObject(QStringLiteral("ActiveTextStyle"));
    if (ax::ToDouble(style.Get(QStringLiteral("Height"))) == 0)
        style.Put(QStringLiteral("Height"), double(Settings.Font.Hight));
}

// Runs the body of a drawing command: an AutoCAD failure shows `failure`; the layers get their
// recorded states back in every case.
void RunWithLayersRestored(TAbstrAcadObj &acad, const std::function<void()> &body)
{
    // Remembers that the user has already been told, so a lost AutoCAD connection that fails both
    // the body and the restoring of the layers gives one message, not two.
    bool shown = false;
    try {
        body();
    } catch (const win::SilentAbort &) {
        // A failure while restoring must not take the place of the abort that is passed on below,
        // so it is swallowed here.
        win::IgnoreFailure("the silent abort is what ends the command", [&acad] { acad.RestoreLayerStates(); });
        throw;
    } catch (const std::exception &) {
        shown = true;
        vcl::ShowMessage(LoadStr(msg::ErrAcadAccess));
    }
    // Reached after a normal end, after an early return of the body and after a reported failure
    // alike. The body can therefore simply return when the user declines something.
    try {
        acad.RestoreLayerStates();
    } catch (const std::exception &) {
        if (!shown)
            vcl::ShowMessage(LoadStr(msg::ErrAcadAccess));
    }
}

// The band keys of the current details row in the solid's own edge order.
std::array<int, 5> CurrentRowBandsInSolidOrder()
{
    db::Table &details = DataBase->TDetails;
    std::array<int, 5> table{};
    for (int edge = 0; edge < 5; ++edge)
        table[std::size_t(edge)] = details.FieldByName(QStringLiteral("FPokr%1").arg(edge)).AsInteger();
    if (details.FieldByName(QStringLiteral("FPovorot")).AsInteger() == 2)
        return table;
    // A turned row holds solid edges 3, 2, 0, 1 at table edges 0..3 (see tDet::GetBand), and this
    // is the reverse of that mapping. Table keys 10, 20, 30, 40, 50 come back as 30, 40, 20, 10,
    // 50; edge 4 keeps its place.
    return {table[2], table[3], table[1], table[0], table[4]};
}

} // namespace

void tDan::CheckTextStyleFont(TAbstrAcadObj &acad)
{
    if (!VersionBefore(acad.GetAcadVersion(), NoFontCheckVersion) || !Settings.Txt.IsStyleDialog)
        return;
    const ax::Object style = acad.FDoc.GetObject(QStringLiteral("ActiveTextStyle"));
    const QString font = ax::ToString(style.Get(QStringLiteral("fontFile")));
    // Cuts the path off at the last backslash or colon. With neither, both searches give -1 and
    // mid(0) keeps the whole text. The names without extension are compared with the uncut value,
    // so they match only when no path stands before them.
    const int slash = std::max(font.lastIndexOf(QLatin1Char('\\')), font.lastIndexOf(QLatin1Char(':')));
    const QString fileName = font.mid(slash + 1);
    if (fileName == QLatin1String("txt.shx") || fileName == QLatin1String("txtwin.shx") ||
        font == QLatin1String("txt") || font == QLatin1String("txtwin"))
        return;
    if (vcl::MessageYesNo(LoadStr(msg::AskTextFont)))
        style.Put(QStringLiteral("fontFile"), QStringLiteral("txt.shx"));
}

void tDan::PutNumbersToDrawing()
{
    // Declared outside the body so that the connection outlives it: the layers are restored
    // through the same object after the body has ended.
    TAbstrAcadObj acad;
    RunWithLayersRestored(acad, [this, &acad] {
        // Nothing in the drawing has been touched yet, so declining here ends the command without
        // a trace.
        if (!ConfirmDrawingArticle(acad, FUid, msg::AskWrongDrawingPutNumbers))
            return;
        acad.AskUnlockLayers();
        if (!PrepareCurrentLayer(acad, msg::AskNumbersLayerLocked, msg::AskNumbersLayerFrozen,
                                 msg::AskNumbersLayerOff, true))
            return;
        SetTextHeight(acad);
        // The copy has to come before the load expression below, which finds the LISP file through
        // AutoCAD's support path.
        acad.CopyToSupportPath(VstposFile, 2, true);
        CheckTextStyleFont(acad);
        acad.SendCommand(LispLoadExpression(VstposFile));
        // Starts the list on AutoCAD's side anew, then sends one command per entry that pairs the
        // drawing number with the list number: a detail with FCadNum 12 and FNum 3 goes over as 12
        // and 3. Free entries are sent as well.
        acad.SendCommand(ClearDetListCommand());
        for (const auto &det : FDets)
            acad.SendCommand(AddToDetListCommand(det->FCadNum, det->FNum));
        acad.BringAcadToFront();
        // Waits for the routine to end, because the layers get their old states back as soon as
        // this body returns. Without the wait a layer could be locked again while the numbers are
        // still being placed.
        acad.SendCommandAndWait(RasstposallCommand(Settings.Font.Underline, Settings.Cad.Vivspis, FName,
                                                   Settings.Cad.Posall, Settings.Cad.Posstyle));
    });
}

void tDan::PutListToDrawing()
{
    TAbstrAcadObj acad;
    RunWithLayersRestored(acad, [this, &acad] {
        if (!ConfirmDrawingArticle(acad, FUid, msg::AskWrongDrawingPutList))
            return;
        // The last argument turns the freeze check off, so the second message id is never shown.
        if (!PrepareCurrentLayer(acad, msg::AskListLayerLocked, msg::AskListLayerLocked, msg::AskListLayerOff, false))
            return;
        acad.CopyToSupportPath(VstposFile, 2, true);
        // With ForceTxtShx the text carries its own font code, so the font of the style does not
        // matter and the user is not asked about it.
        if (!Settings.Txt.ForceTxtShx)
            CheckTextStyleFont(acad);
        SetTextHeight(acad);
        acad.BringAcadToFront();

        // The braces form one MText group around the whole list, which limits the font code to it.
        // The codes written here already have their backslash doubled for a LISP string: AutoCAD
        // receives one backslash before "ftxt" and before "P", the paragraph break.
        QString buffer = QStringLiteral("{");
        if (Settings.Txt.ForceTxtShx)
            buffer += QStringLiteral("\\\\ftxt|c204;");
        acad.SendCommand(ClearTextCommand());
        QString line;
        for (int i = 0; i < Count(); ++i) {
            if (i > 0)
                buffer += QStringLiteral("\\\\P");
            FillListTemplate(Settings.Template.Vivspis, i, line, true);
            // Two escapings follow each other: FillListTemplate escapes the column texts for
            // MText, then the finished line is escaped for the LISP string. Only the line goes
            // through LispEscape, since the codes already in the buffer would be doubled a second
            // time.
            buffer += LispEscape(line);
            // Tested only after a whole line has been added, so no piece ends inside a line or an
            // escape. With lines of 30 characters and no font code the buffer holds 31, then 64
            // with the separator, and is sent; the next piece begins with the separator.
            if (buffer.size() > ListPieceLength) {
                acad.SendCommand(AppendTextCommand(buffer));
                buffer.clear();
            }
        }
        buffer += QLatin1Char('}');
        // Always sent, even when the loop has just emptied the buffer, since it closes the group.
        // An empty list without the font code goes over as "{}".
        acad.SendCommand(AppendTextCommand(buffer));
        // Loading and placing go over as one command, and the wait keeps the layers usable until
        // the text stands in the drawing.
        acad.SendCommandAndWait(LispLoadExpression(VstposFile) + PlaceTextCommand());
    });
}

void ShowDetailInDrawing(int cadNum)
{
    TAbstrAcadObj acad;
    try {
        const int count = ax::ToInt(acad.FModelSpace.Get(QStringLiteral("Count")));
        // The solids coloured and their colours before, in the order coloured.
        std::vector<std::pair<ax::Object, QVariant>> saved;
        saved.reserve(std::size_t(count));
        const QString activeName =
            ax::ToString(acad.FDoc.GetObject(QStringLiteral("ActiveLayer")).Get(QStringLiteral("Name")));
        for (int i = 0; i < count; ++i) {
            // Each entity has its own guard, so one that fails does not keep the remaining solids
            // from being shown. A return inside the lambda only goes on to the next entity.
            win::IgnoreFailure("an entity that cannot be read or coloured is passed over", [&] {
                const ax::Object entity = acad.FModelSpace.CallObject(QStringLiteral("Item"), {i});
                if (ax::ToInt(entity.Get(QStringLiteral("EntityType"))) != SolidEntityType)
                    return;
                const QVariant number = GetXDataValue(entity, XDataApp, XdInt32);
                if (ax::IsNull(number) || ax::ToInt(number) != cadNum)
                    return;
                const QString layerName = ax::ToString(entity.Get(QStringLiteral("Layer")));
                // Only a layer with a recorded state is changed, because RestoreLayerStates at the
                // end can put back nothing else.
                const ax::Object layer = RecordedLayer(acad, layerName);
                if (!layer)
                    return;
                // The flags are read anew for each solid. Once a layer has been made usable for
                // one solid, the next solid on it raises no question; after a refusal the question
                // comes again.
                const bool locked = LayerFlag(layer, "Lock");
                const bool frozen = LayerFlag(layer, "Freeze");
                const bool off = !LayerFlag(layer, "LayerOn");
                if (locked && !vcl::MessageYesNo(LoadStr(msg::AskDetailLayerLocked)))
                    return;
                if (frozen && !vcl::MessageYesNo(LoadStr(msg::AskDetailLayerFrozen)))
                    return;
                if (off && !vcl::MessageYesNo(LoadStr(msg::AskDetailLayerOff)))
                    return;
                if (locked)
                    layer.Put(QStringLiteral("Lock"), false);
                // The current layer is left out of the thawing, although the question about it is
                // asked like that of other layers.
                if (frozen && layerName != activeName)
                    layer.Put(QStringLiteral("Freeze"), false);
                if (off)
                    layer.Put(QStringLiteral("LayerOn"), true);
                const QVariant colour = entity.Get(QStringLiteral("color"));
                // Colour 1 is red in AutoCAD's colour index. The old value is read before this,
                // and the solid is recorded only once the change has succeeded; a failure of
                // Update after that still leaves it in the list to be given its colour back.
                entity.Put(QStringLiteral("color"), 1);
                saved.emplace_back(entity, colour);
                entity.Call(QStringLiteral("Update"));
            });
        }
        acad.BringAcadToFront();
        try {
            // Blocks until the user answers in AutoCAD; the solids stay red for that time.
            acad.FDoc.GetObject(QStringLiteral("Utility")).Call(QStringLiteral("GetString"),
                                                               {5, LoadStr(msg::PromptPressEnter)});
        } catch (const std::exception &failure) {
            // Escape ends the showing as Enter does.
            if (!IsUserCancel(failure))
                throw;
        }
        for (const auto &[entity, colour] : saved) {
            entity.Put(QStringLiteral("color"), colour);
            entity.Call(QStringLiteral("Update"));
        }
    } catch (const win::SilentAbort &) {
        throw;
    } catch (const std::exception &) {
        vcl::ShowMessage(LoadStr(msg::ErrShowDetailAcad));
    }
    // Has to follow the return of the colours: a layer locked again first would refuse the change
    // to its solids.
    try {
        acad.RestoreLayerStates();
    } catch (const std::exception &) {
        vcl::ShowMessage(LoadStr(msg::ErrShowDetailAcad));
    }
}

void WriteBandsToDrawing()
{
    TAbstrAcadObj acad;
    try {
        const int uid = DataBase->TUnits.FieldByName(QStringLiteral("UID")).AsInteger();
        // An article without a positive id has no drawing of its own, and drawing numbers mean
        // something only within one drawing. Writing into another one would change solids that
        // merely happen to carry the same number.
        if (uid <= 0 || uid != GetDrawingUid(acad.FDoc)) {
            vcl::ShowMessage(LoadStr(msg::ErrWrongDrawingBands));
            return;
        }
        const int cadNum = DataBase->TDetails.FieldByName(QStringLiteral("FCadNum")).AsInteger();
        const std::array<int, 5> keys = CurrentRowBandsInSolidOrder();
        const int count = ax::ToInt(acad.FModelSpace.Get(QStringLiteral("Count")));
        bool found = false;
        for (int i = 0; i < count; ++i) {
            win::IgnoreFailure("a solid that cannot be read or written is passed over", [&] {
                const ax::Object entity = acad.FModelSpace.CallObject(QStringLiteral("Item"), {i});
                if (ax::ToInt(entity.Get(QStringLiteral("EntityType"))) != SolidEntityType)
                    return;
                QVariant typeData, valueData;
                // Fills two parallel arrays, the item codes and their values; item k of one
                // belongs to item k of the other, so arrays of different sizes are not used.
                entity.Call(QStringLiteral("GetXData"), {XDataApp, ax::Out(typeData), ax::Out(valueData)});
                if (ax::IsEmpty(typeData) || ax::IsNull(typeData))
                    return;
                const ax::Int16Array types = ax::ToInt16Array(typeData);
                QVariantList values = ax::ToVariantList(valueData);
                if (types.size() != values.size())
                    return;
                bool ours = false;
                for (int k = 0; k < types.size(); ++k)
                    if (types[k] == XdInt32 && ax::ToInt(values[k]) == cadNum)
                        ours = true;
                if (!ours)
                    return;
                // Set before the band string is looked for. The closing message therefore means
                // that no solid carries the number, not that none could be written.
                found = true;
                int bandField = -1;
                // Runs to the end without a break, so the last string item of the list is the one
                // treated as the band string.
                for (int k = 0; k < types.size(); ++k)
                    if (types[k] == XdString)
                        bandField = k;
                if (bandField < 0)
                    return;
                QStringList fields = ax::ToString(values[bandField]).split(QLatin1Char(';'));
                // A short string is filled up to five parts so that each edge has a place; parts
                // after the fifth, the type and the article, stay as they are. Keys 4, 1, 1, 4, 1
                // turn "1;1;1;1;1;Shelf;Desk;" into "4;1;1;4;1;Shelf;Desk;".
                while (fields.size() < 5)
                    fields.append(QString());
                for (int edge = 0; edge < 5; ++edge)
                    fields[edge] = QString::number(keys[std::size_t(edge)]);
                values[bandField] = fields.join(QLatin1Char(';'));

                const TLayer *record = nullptr;
                const ax::Object layer = RecordedLayer(acad, ax::ToString(entity.Get(QStringLiteral("Layer"))), &record);
                if (!layer)
                    return;
                if (LayerFlag(layer, "Lock"))
                    layer.Put(QStringLiteral("Lock"), false);
                win::IgnoreFailure("a solid the drawing will not change keeps its bands; its layer is locked again", [&] {
                    // SetXData replaces the application's whole list, so all the items read above
                    // go back, with only the band string changed.
                    entity.Call(QStringLiteral("SetXData"), {QVariant::fromValue(types), QVariant(values)});
                    entity.Call(QStringLiteral("Update"));
                });
                // Goes by the recorded state, not by the flag just read. The record cannot be null
                // here, because a layer object is returned only together with one.
                if (record->Locked)
                    layer.Put(QStringLiteral("Lock"), true);
            });
        }
        if (!found)
            vcl::ShowMessage(FormatMsg(msg::ErrNoSolidForBands, {cadNum}));
    } catch (const win::SilentAbort &) {
        throw;
    } catch (const std::exception &) {
        vcl::ShowMessage(LoadStr(msg::ErrWriteAcadData));
    }
}
