/*
 * Shows a document's layers as a table, one row each with three check boxes, and writes a changed
 * box back to its layer. Refresh carries state from the document to the table and Toggled the
 * other way, both taking the row number as the index into the layer table. Both cause itemChanged,
 * so filling_ marks the changes that Refresh makes itself.
 */
#include "acadhost/layerpanel.h"

#include "platform/acad/document.h"

#include <QHeaderView>

namespace acadhost {

LayerPanel::LayerPanel(QWidget *parent) : QTableWidget(0, 4, parent)
{
    setObjectName(QStringLiteral("LayerPanel"));
    setHorizontalHeaderLabels({tr("Layer"), tr("On"), tr("Freeze"), tr("Lock")});
    horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    for (int c : {kOn, kFreeze, kLock})
        horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::NoSelection);
    // Stops editing of the text only; the boxes still toggle through their ItemIsUserCheckable
    // flag.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTableWidget::itemChanged, this, &LayerPanel::Toggled);
}

// A null document is allowed and leaves the table without rows.
void LayerPanel::SetDocument(std::shared_ptr<acad::Document> document)
{
    document_ = std::move(document);
    Refresh();
}

void LayerPanel::Refresh()
{
    filling_ = true;
    const auto &layers = document_ ? document_->LayerTable().Items() : QList<std::shared_ptr<acad::Layer>>();
    const auto current = document_ ? document_->ActiveLayer() : nullptr;
    // New rows start without items, which is why item() can return null below.
    setRowCount(int(layers.size()));
    for (int row = 0; row < layers.size(); ++row) {
        const acad::Layer &layer = *layers[row];
        // Items are kept and updated: a switch's own item may be the one being changed.
        QTableWidgetItem *name = item(row, kName);
        if (!name) {
            name = new QTableWidgetItem;
            setItem(row, kName, name);
        }
        name->setText(layer.Name());
        QFont font = name->font();
        font.setBold(layers[row] == current);
        name->setFont(font);
        // Same order as the columns from kOn to kLock: the box in column c shows states[c - kOn].
        const bool states[] = {layer.LayerOn(), layer.Freeze(), layer.Lock()};
        for (int c = kOn; c <= kLock; ++c) {
            QTableWidgetItem *box = item(row, c);
            if (!box) {
                box = new QTableWidgetItem;
                box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                setItem(row, c, box);
            }
            box->setCheckState(states[c - kOn] ? Qt::Checked : Qt::Unchecked);
        }
    }
    filling_ = false;
}

void LayerPanel::Toggled(QTableWidgetItem *item)
{
    if (filling_ || !document_ || item->column() == kName)
        return;
    const auto &layers = document_->LayerTable().Items();
    // The document may have lost layers since the rows were filled.
    if (item->row() >= layers.size())
        return;
    acad::Layer &layer = *layers[item->row()];
    const bool on = item->checkState() == Qt::Checked;
    // A switch is a step of its own for undo, as a command would be, and inside a program's
    // undo group part of that group.
    document_->Changes().CommandStarts(QStringLiteral("LAYER"));
    try {
        switch (item->column()) {
        case kOn: layer.SetLayerOn(on); break;
        case kFreeze: layer.SetFreeze(on); break;
        case kLock: layer.SetLock(on); break;
        default: break;
        }
    } catch (const ax::AutomationError &e) {
        // A refusal is caught here so that CommandEnds still closes the step.
        emit Refused(e.Text());
    }
    document_->Changes().CommandEnds();
    // After a refusal this sets the box back to the state the layer really has.
    Refresh();
    emit Changed();
}

} // namespace acadhost
