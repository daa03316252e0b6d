#pragma once
// The texts of a window or data module as the language files see them: read from the live
// object and written back into it, component by component, found by name. Nothing is created or
// destroyed; a component or property the object lacks is left out.
#include "settings/languagefile.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace db {
class DataSet;
}

class TLayoutTarget {
public:
    virtual ~TLayoutTarget() = default;
    // The classes whose layouts the object takes, in the order they apply: from the first class
    // below the platform's window or module class down to the object's own class.
    virtual QStringList ClassChain() const = 0;
    // Every text the object shows now (non-empty ones), in the order of its components.
    virtual TLayout Texts() const = 0;
    // Sets one text; false when the object has no such component or it no such property.
    virtual bool SetText(const TLayoutText &text) = 0;
    // After a layout has been applied.
    virtual void Reloaded() {}
};

// Applies a layout to an object; the texts it could not place go to unknown when given.
void ApplyLayout(TLayoutTarget &target, const TLayout &layout, TLayout *unknown = nullptr);

// A window: its own caption and the texts of its components, which are the objects below it
// with an object name (menus and actions included, other windows not). Per component:
//   the window: Caption (title);
//   label, button, check box, radio button: Caption, Hint;
//   group box: Caption (title), Hint;  radio group: Caption, Items, Hint;
//   a tab page: Caption (its tab), Hint;
//   menu: Caption (title);  menu item: Caption, Hint (when it has one of its own);
//   combo box, list box: Items (one per line), Hint;  memo: Lines, Hint;
//     (not a lookup combo box, one the user types into or one marked by MarkItemsFromData:
//     their entries come from data);
//   any other widget: Hint.
// A tool button that shows a menu item's action takes its texts from the item.
class TFormTexts : public TLayoutTarget {
public:
    explicit TFormTexts(QWidget &form);

    QStringList ClassChain() const override;
    TLayout Texts() const override;
    bool SetText(const TLayoutText &text) override;

    // Texts shown by objects without a name, which no layout can reach ("QLabel \"Type:\"").
    QStringList UnnamedTexts() const;

    // The named objects of the window (names starting with "qt_" are Qt's own and left out).
    QList<QObject *> Components() const;
    QObject *FindComponent(const QString &name) const;

private:
    QPointer<QWidget> form_;
};

// A list whose entries the window fills at run time from data or from the message table: the
// language files carry none of them.
void MarkItemsFromData(QWidget &list);

// A data module: the display labels of its data sets' fields ("TDetails.Fx", DisplayLabel).
// Made by the module once its fields exist; from then on it takes the layouts of the language in
// use (at once, and again after every switch) until it is destroyed.
class TDataModuleTexts : public TLayoutTarget {
public:
    // reloaded runs after every layout applied (a module keeps its default headings from it).
    TDataModuleTexts(QString className, std::vector<db::DataSet *> dataSets, std::function<void()> reloaded = {});
    ~TDataModuleTexts() override;
    TDataModuleTexts(const TDataModuleTexts &) = delete;
    TDataModuleTexts &operator=(const TDataModuleTexts &) = delete;

    QStringList ClassChain() const override { return {className_}; }
    TLayout Texts() const override;
    bool SetText(const TLayoutText &text) override;
    void Reloaded() override;

private:
    QString className_;
    std::vector<db::DataSet *> dataSets_;
    std::function<void()> reloaded_;
};

// The data modules that exist now, in the order they were made.
const std::vector<TDataModuleTexts *> &DataModuleTexts();
