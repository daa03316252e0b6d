/*
 * Reads the translatable texts out of windows and data modules, and puts the texts of a layout
 * back into them. ApplyLayout hands each text to a target's SetText; TFormTexts finds the
 * component by its object name and passes it to SetPropertyOf, while TDataModuleTexts finds a
 * field of one of its data sets. For windows PropertiesOf is the centre: it decides which
 * properties a component has, both when texts are listed and when one is set. Data modules
 * register themselves in a shared list while they live, which is how a language switch reaches
 * them.
 */
#include "settings/layouts.h"

#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/vcl/dblookupcombo.h"
#include "platform/vcl/radiogroup.h"
#include "settings/language.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("Caption");
const QString kHint = QStringLiteral("Hint");
const QString kItems = QStringLiteral("Items");
const char *const kItemsFromData = "korteloItemsFromData";
const QString kLines = QStringLiteral("Lines");
const QString kDisplayLabel = QStringLiteral("DisplayLabel");

// What a menu item shows as its tool tip when none was set: its text without "&" and "...".
QString StrippedText(QString text)
{
    // "Save &As..." becomes "Save As". A doubled "&" stands for a visible one, so "Cut && Paste"
    // becomes "Cut & Paste".
    text.remove(QStringLiteral("..."));
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out.trimmed();
}

QTabWidget *TabsOfPage(const QWidget *page)
{
    // A QTabWidget keeps its pages in a stacked widget of its own, so the tab widget is two
    // parents above the page. A widget without such parents gives null, which callers take as "not
    // a page".
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    return stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
}

QStringList ListItems(const QObject *object)
{
    QStringList items;
    if (const auto *radios = qobject_cast<const vcl::RadioGroup *>(object)) {
        items = radios->Items();
    } else if (const auto *combo = qobject_cast<const QComboBox *>(object)) {
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
    } else if (const auto *list = qobject_cast<const QListWidget *>(object)) {
        for (int i = 0; i < list->count(); ++i)
            items.append(list->item(i)->text());
    }
    return items;
}

// A list whose entries are the window's own: not one filled from data (a lookup list, or a combo
// box one may type into, whose entries are choices found at run time).
bool HasDesignItems(const QWidget *widget)
{
    // The mark is looked at first and overrules the kind of list, so a plain combo box or list
    // filled at run time can be kept out too.
    if (widget->property(kItemsFromData).toBool())
        return false;
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return !combo->isEditable() && !qobject_cast<const vcl::DBLookupComboBox *>(widget);
    return qobject_cast<const QListWidget *>(widget) != nullptr;
}

// Same number of entries: only their texts change (what is selected or checked stays).
void SetListItems(QObject *object, const QStringList &items)
{
    if (auto *radios = qobject_cast<vcl::RadioGroup *>(object)) {
        radios->SetItems(items); // keeps the chosen position
    } else if (auto *combo = qobject_cast<QComboBox *>(object)) {
        // Changing the texts in place leaves the current index alone; clear() would drop the
        // selection. With a different number of entries the old positions mean nothing in the new
        // list, so it is filled afresh.
        if (combo->count() == items.size()) {
            for (int i = 0; i < items.size(); ++i)
                combo->setItemText(i, items[i]);
        } else {
            combo->clear();
            combo->addItems(items);
        }
    } else if (auto *list = qobject_cast<QListWidget *>(object)) {
        if (list->count() == items.size()) {
            for (int i = 0; i < items.size(); ++i)
                list->item(i)->setText(items[i]);
        } else {
            list->clear();
            list->addItems(items);
        }
    }
}

// The properties of one component with their texts now; the window itself when isForm.
QList<std::pair<QString, QString>> PropertiesOf(const QObject *object, bool isForm)
{
    QList<std::pair<QString, QString>> props;
    if (isForm) {
        props.append({kCaption, static_cast<const QWidget *>(object)->windowTitle()});
        return props;
    }
    if (const auto *action = qobject_cast<const QAction *>(object)) {
        props.append({kCaption, action->text()});
        // QAction gives its own text, stripped, as the tool tip when none was set. For "&Open..."
        // that is "Open", which is no text of its own and is not listed as a hint.
        if (action->toolTip() != StrippedText(action->text()))
            props.append({kHint, action->toolTip()});
        return props;
    }
    if (const auto *menu = qobject_cast<const QMenu *>(object)) {
        props.append({kCaption, menu->title()});
        return props;
    }
    const auto *widget = qobject_cast<const QWidget *>(object);
    if (!widget)
        return props;
    // Such a button shows the text and tool tip of its action, which is a component itself. With
    // no properties here, SetPropertyOf refuses texts for the button, and the action stays the one
    // place to set them.
    if (const auto *tool = qobject_cast<const QToolButton *>(widget); tool && tool->defaultAction())
        return props;
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        props.append({kCaption, button->text()});
    else if (const auto *label = qobject_cast<const QLabel *>(widget))
        props.append({kCaption, label->text()});
    else if (const auto *box = qobject_cast<const QGroupBox *>(widget))
        props.append({kCaption, box->title()});
    // Separate from the chain above, so that one widget can have both a caption and items. The
    // radio group is asked first and does not go through HasDesignItems, so the mark of
    // MarkItemsFromData has no effect on it.
    if (qobject_cast<const vcl::RadioGroup *>(widget))
        props.append({kItems, ListItems(widget).join(QLatin1Char('\n'))});
    else if (const QTabWidget *tabs = TabsOfPage(widget))
        props.append({kCaption, tabs->tabText(tabs->indexOf(const_cast<QWidget *>(widget)))});
    else if (HasDesignItems(widget))
        props.append({kItems, ListItems(widget).join(QLatin1Char('\n'))});
    else if (const auto *memo = qobject_cast<const QPlainTextEdit *>(widget))
        props.append({kLines, memo->toPlainText()});
    // Listed even when empty: SetPropertyOf accepts just what is listed here, and a translation
    // may give a hint to a widget that has none yet. The callers that collect texts drop the empty
    // ones.
    props.append({kHint, widget->toolTip()});
    return props;
}

bool SetPropertyOf(QObject *object, bool isForm, const QString &property, const QString &text)
{
    // Asking PropertiesOf keeps reading and writing in step: a new property has to be added there
    // before it can be set here. An action's hint is let through separately, because PropertiesOf
    // leaves it out while it equals the default tool tip.
    const auto props = PropertiesOf(object, isForm);
    const bool known = std::any_of(props.begin(), props.end(), [&](const auto &p) { return p.first == property; })
                    || (property == kHint && qobject_cast<QAction *>(object));
    if (!known)
        return false;
    if (isForm) {
        static_cast<QWidget *>(object)->setWindowTitle(text);
        return true;
    }
    if (auto *action = qobject_cast<QAction *>(object)) {
        if (property == kCaption)
            action->setText(text);
        else
            action->setToolTip(text);
        return true;
    }
    if (auto *menu = qobject_cast<QMenu *>(object)) {
        menu->setTitle(text);
        return true;
    }
    // The cast holds because actions and menus have returned above, and PropertiesOf gives no
    // properties to other objects that are not widgets.
    auto *widget = static_cast<QWidget *>(object);
    if (property == kHint) {
        widget->setToolTip(text);
    } else if (property == kItems) {
        SetListItems(widget, text.split(QLatin1Char('\n')));
    } else if (property == kLines) {
        // PropertiesOf offers Lines for a QPlainTextEdit alone, so the kind needs no second test.
        static_cast<QPlainTextEdit *>(widget)->setPlainText(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->setText(text);
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        label->setText(text);
    } else if (auto *box = qobject_cast<QGroupBox *>(widget)) {
        box->setTitle(text);
    } else if (QTabWidget *tabs = TabsOfPage(widget)) {
        tabs->setTabText(tabs->indexOf(widget), text);
    }
    return true;
}

// Every object below the window that belongs to it (not to another window it owns).
void CollectObjects(const QObject *parent, QList<QObject *> &out)
{
    // A QMenu is a popup and so counts as a window for Qt, but its items belong to the window that
    // owns it. For other windows the whole branch below them is left out.
    for (QObject *child : parent->children()) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        if (widget && widget->isWindow() && !qobject_cast<const QMenu *>(widget))
            continue;
        out.append(child);
        CollectObjects(child, out);
    }
}

void CollectComponents(const QObject *parent, QList<QObject *> &out)
{
    for (QObject *child : parent->children()) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        // Another window below this one (a dialog it owns) has its own layout; its menus do not.
        if (widget && widget->isWindow() && !qobject_cast<const QMenu *>(widget))
            continue;
        // Names starting with "qt_" are those Qt gives to the inner parts of its widgets. Unnamed
        // and "qt_" objects are left out themselves but still searched, since a named component
        // may sit inside one, as in the viewport of a scroll area.
        const QString name = child->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            out.append(child);
        CollectComponents(child, out);
    }
}

std::vector<TDataModuleTexts *> &Modules()
{
    // Made at the first call, so a module can register whatever the order in which static objects
    // are built.
    static std::vector<TDataModuleTexts *> modules;
    return modules;
}

} // namespace

// Call it before the texts are read or applied: from then on the items of a combo box or list are
// neither listed by Texts nor replaced by a layout.
void MarkItemsFromData(QWidget &list) { list.setProperty(kItemsFromData, true); }

void ApplyLayout(TLayoutTarget &target, const TLayout &layout, TLayout *unknown)
{
    // A text the target does not take is noted when the caller asked for it, and the rest are
    // still applied.
    for (const TLayoutText &text : layout) {
        if (!target.SetText(text) && unknown)
            unknown->append(text);
    }
}

// ---- windows ----

TFormTexts::TFormTexts(QWidget &form) : form_(&form) {}

QStringList TFormTexts::ClassChain() const
{
    QStringList chain;
    if (!form_)
        return chain;
    // Qt's own classes (QDialog, QWidget ...) are the platform's; ours are below them.
    for (const QMetaObject *meta = form_->metaObject(); meta; meta = meta->superClass()) {
        // Prepending puts the base class first: THtmlForm comes before a window class derived from
        // it. Layouts are applied in this order, so where both set the same text the derived class
        // wins. A class of the program whose name began with "Q" would end the walk as well.
        const QString name = QString::fromLatin1(meta->className());
        if (name.startsWith(QLatin1Char('Q')))
            break;
        chain.prepend(name);
    }
    return chain;
}

QList<QObject *> TFormTexts::Components() const
{
    QList<QObject *> components;
    if (form_)
        CollectComponents(form_, components);
    return components;
}

QObject *TFormTexts::FindComponent(const QString &name) const
{
    // The first match in child order is taken, so of two components with the same name only the
    // first can be given a text. Names need to be unique within a window.
    for (QObject *component : Components())
        if (component->objectName() == name)
            return component;
    return nullptr;
}

QStringList TFormTexts::UnnamedTexts() const
{
    QStringList unnamed;
    if (!form_)
        return unnamed;
    // CollectObjects is used here because CollectComponents leaves out the very objects this looks
    // for.
    QList<QObject *> objects;
    CollectObjects(form_, objects);
    for (const QObject *object : objects) {
        if (!object->objectName().isEmpty())
            continue;
        // A menu's own item shows the menu's title; a separator has no text.
        if (const auto *action = qobject_cast<const QAction *>(object); action && (action->menu() || action->isSeparator()))
            continue;
        // The entries of a radio group belong to the group.
        if (qobject_cast<const vcl::RadioGroup *>(object->parent()))
            continue;
        // Both values go into one arg() call, so a "%1" or "%2" inside the text is not replaced in
        // its turn. An unnamed label reads as QLabel "Length".
        for (const auto &[property, text] : PropertiesOf(object, false))
            if (!text.isEmpty())
                unnamed.append(QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(object->metaObject()->className()), text));
    }
    return unnamed;
}

TLayout TFormTexts::Texts() const
{
    TLayout texts;
    if (!form_)
        return texts;
    const auto add = [&texts](const QString &component, const QObject *object, bool isForm) {
        for (const auto &[property, text] : PropertiesOf(object, isForm))
            if (!text.isEmpty())
                texts.append({component, property, text});
    };
    // The empty component name stands for the window itself; SetText tests for the same.
    add(QString(), form_, true);
    for (const QObject *component : Components())
        add(component->objectName(), component, false);
    return texts;
}

bool TFormTexts::SetText(const TLayoutText &text)
{
    if (!form_)
        return false;
    if (text.component.isEmpty())
        return SetPropertyOf(form_, true, text.property, text.text);
    QObject *component = FindComponent(text.component);
    return component && SetPropertyOf(component, false, text.property, text.text);
}

// ---- data modules ----

TDataModuleTexts::TDataModuleTexts(QString className, std::vector<db::DataSet *> dataSets, std::function<void()> reloaded)
    : className_(std::move(className)), dataSets_(std::move(dataSets)), reloaded_(std::move(reloaded))
{
    // The members are set by now, which the reload needs, and the data sets must already have
    // their fields or their labels find no place. The reloaded callback can run from here, before
    // the constructor has returned, so it must not rely on the finished object.
    Modules().push_back(this);
    // A module made while another language is in use takes its texts at once.
    ReloadComponentResources(*this);
}

// Without this a later language switch would follow a pointer to a destroyed module.
TDataModuleTexts::~TDataModuleTexts() { std::erase(Modules(), this); }

TLayout TDataModuleTexts::Texts() const
{
    TLayout texts;
    // A label equal to its field's name is left out.
    for (const db::DataSet *dataSet : dataSets_)
        for (const db::Field *field : dataSet->Fields())
            if (field->DisplayLabel() != field->FieldName())
                texts.append({dataSet->Name() + QLatin1Char('.') + field->FieldName(), kDisplayLabel, field->DisplayLabel()});
    return texts;
}

bool TDataModuleTexts::SetText(const TLayoutText &text)
{
    if (text.property != kDisplayLabel)
        return false;
    // Parse has already cut off the property at the last dot, so "TDetails.Fx" remains here. The
    // first dot divides it into the data set "TDetails" and the field "Fx"; a data set's name
    // therefore cannot contain a dot.
    const qsizetype dot = text.component.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString dataSetName = text.component.left(dot);
    const QString fieldName = text.component.mid(dot + 1);
    for (db::DataSet *dataSet : dataSets_) {
        if (dataSet->Name() != dataSetName)
            continue;
        for (db::Field *field : dataSet->Fields()) {
            if (field->FieldName() == fieldName) {
                field->SetDisplayLabel(text.text);
                return true;
            }
        }
    }
    return false;
}

void TDataModuleTexts::Reloaded()
{
    // The callback is optional, and calling an empty std::function throws.
    if (reloaded_)
        reloaded_();
}

// This is the live list, not a copy: making or destroying a module while walking it would
// invalidate the walk.
const std::vector<TDataModuleTexts *> &DataModuleTexts() { return Modules(); }
