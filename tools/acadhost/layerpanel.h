#pragma once
// The layers of the drawing with their on, freeze and lock switches; the current layer in bold.
#include <QTableWidget>
#include <memory>

namespace acad {
class Document;
}

namespace acadhost {

class LayerPanel : public QTableWidget {
    Q_OBJECT
public:
    enum Column { kName = 0, kOn = 1, kFreeze = 2, kLock = 3 };

    explicit LayerPanel(QWidget *parent = nullptr);
    void SetDocument(std::shared_ptr<acad::Document> document);
    // Reads the layers again.
    void Refresh();

signals:
    void Changed();
    // The drawing refused a switch (freezing the current layer); the text says why.
    void Refused(const QString &text);

private:
    void Toggled(QTableWidgetItem *item);

    std::shared_ptr<acad::Document> document_;
    bool filling_ = false;
};

} // namespace acadhost
