// The rules of the bands and sheets tables, the two prices of a sheet, and the band list.
#include "data/database.h"
#include "data/facedata.h"
#include "data/pokrlist.h"
#include "data/rulehelpers.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"

using namespace rules;

// The handlers hold this, so a copied module would have handlers that still act on the first one.
// The two BeforeDelete handlers may be replaced later by the Install functions and put back by the
// Remove functions.
void TFaceData::AttachRules()
{
    TFaces.BeforePost = [this](db::DataSet &dataSet) { TFacesBeforePost(dataSet); };
    TFaces.BeforeDelete = [this](db::DataSet &dataSet) { TFacesBeforeDelete(dataSet); };
    TDSP.BeforePost = [this](db::DataSet &dataSet) { TDSPBeforePost(dataSet); };
    TDSP.BeforeDelete = [this](db::DataSet &dataSet) { TDSPBeforeDelete(dataSet); };
    F(TDSP, "FPrice").OnChange = [this](db::Field &field) { TDSPFPriceChange(field); };
    F(TDSP, "FPricem").OnChange = [this](db::Field &field) { TDSPFPricemChange(field); };
}

void TFaceData::TFacesBeforePost(db::DataSet &dataSet)
{
    if (F(dataSet, "FName").IsNull())
        Refuse(msg::ErrEnterBandName);
    db::Field &thickness = F(dataSet, "FHight");
    if (thickness.IsNull())
        thickness.SetAsFloat(0);
    else if (thickness.AsFloat() < 0)
        Refuse(msg::ErrBandThicknessNegative);
    DefaultTo(F(dataSet, "FLineType"), 0);
    DefaultTo(F(dataSet, "FCadColor"), 0);
    DefaultTo(F(dataSet, "FPrice"), 0.0);
}

// Key 1 is refused before the program database is asked, so the band is protected even while that
// module does not exist.
void TFaceData::TFacesBeforeDelete(db::DataSet &dataSet)
{
    if (F(dataSet, "FKey").AsInteger() == 1)
        Refuse(msg::ErrFacesBandNotRemovable);
    // Details point at bands by key: whatever window deletes a band, one in use stays.
    if (DataBase)
        DataBase->TFasesBeforeDelete(dataSet);
}

void TFaceData::TDSPBeforePost(db::DataSet &dataSet)
{
    if (F(dataSet, "FName").IsNull())
        Refuse(msg::ErrEnterMaterialName);
    if (F(dataSet, "FWidth").IsNull())
        Refuse(msg::ErrEnterSheetLength);
    if (F(dataSet, "FHeight").IsNull())
        Refuse(msg::ErrEnterSheetWidth);
    // A negative number such as -3 becomes 1, while 0 and an empty field stay as they are.
    db::Field &cuttingNum = F(dataSet, "FCuttingNum");
    if (!cuttingNum.IsNull() && cuttingNum.AsInteger() < 0)
        cuttingNum.SetAsInteger(1);
    DefaultTo(F(dataSet, "FPrice"), 0.0);
}

// Without the program database there are no details to ask about, and the deletion goes ahead.
void TFaceData::TDSPBeforeDelete(db::DataSet &dataSet)
{
    if (DataBase)
        DataBase->TDSPBeforeDelete(dataSet);
}

// Setting one price fires the other's handler, which finds the guard set, clears it and stops.
void TFaceData::TDSPFPriceChange(db::Field &field)
{
    if (PriceEchoGuard) {
        PriceEchoGuard = false;
        return;
    }
    // Set before the other price is written, because that write runs the other handler. One
    // handler sets the guard and the other clears it, so exactly one write of the other price has
    // to follow.
    PriceEchoGuard = true;
    db::DataSet &sheets = field.Owner();
    const double width = F(sheets, "FWidth").AsFloat();
    const double height = F(sheets, "FHeight").AsFloat();
    db::Field &perSquareMetre = F(sheets, "FPricem");
    // With sides in millimetres, a sheet of 2800 by 2070 at 2898 gives 500 per square metre. A
    // side not entered yet gives 0 instead of a division by zero.
    if (width == 0 || height == 0)
        perSquareMetre.SetAsFloat(0);
    else
        perSquareMetre.SetAsFloat(field.AsFloat() * 1000000 / width / height);
}

// The reverse calculation: 500 per square metre on a sheet of 2800 by 2070 gives 2898. A side of 0
// makes the sheet price 0, with no special case needed.
void TFaceData::TDSPFPricemChange(db::Field &field)
{
    if (PriceEchoGuard) {
        PriceEchoGuard = false;
        return;
    }
    PriceEchoGuard = true;
    db::DataSet &sheets = field.Owner();
    F(sheets, "FPrice").SetAsFloat(F(sheets, "FWidth").AsFloat() * field.AsFloat() * F(sheets, "FHeight").AsFloat() / 1000000);
}

// Reopens the table without its filter, reads it through and then restores its state. The current
// row is not restored, so a caller that needs its place must keep it.
void TFaceData::ReadFaceList(TPokrList &list)
{
    const bool wasOpen = TFaces.Active();
    const bool wasFiltered = TFaces.Filtered();
    TFaces.Close();
    TFaces.SetFiltered(false);
    TFaces.Open();
    TFaces.First();
    list.Clear();
    while (!TFaces.Eof()) {
        auto item = std::make_unique<TPokrItem>();
        item->FKey = F(TFaces, "FKey").AsInteger();
        item->FName = F(TFaces, "FName").AsString();
        item->FLineType = F(TFaces, "FLineType").AsInteger();
        item->FCadColor = F(TFaces, "FCadColor").AsInteger();
        // The list holds whole thicknesses: 2.0 becomes 2, and 0.4 becomes 0.
        item->FHight = win::RoundToInt(F(TFaces, "FHight").AsFloat());
        // Bands past the list's room stay out of the dialogs' choice lists.
        list.Add(std::move(item));
        TFaces.Next();
    }
    // The filter is set before the table is closed and reopened, so the rows shown again are the
    // filtered ones. A table that was open and unfiltered needs nothing more, as the loop leaves
    // it so.
    if (wasFiltered) {
        TFaces.SetFiltered(true);
        TFaces.Close();
        if (wasOpen)
            TFaces.Open();
    } else if (!wasOpen) {
        TFaces.Close();
    }
}
