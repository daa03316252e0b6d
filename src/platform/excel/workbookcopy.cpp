/*
 * Finds out what a template's workbook consists of and rewrites the parts around its sheets for a
 * copy. ReadOutline follows the package's relationships to the workbook, reads its sheet list,
 * then uses the workbook's own relationships to find each sheet's part. The copying functions pass
 * XML from an XmlIn to an XmlOut through CopyPart with a callback that changes or skips a few
 * elements and copies the others. They keep nothing between calls; the names and numbers they need
 * come in as arguments.
 */
#include "platform/excel/workbookcopy.h"

#include "platform/excel/excel.h"
#include "platform/excel/templatepackage.h"
#include "platform/excel/xmlcopy.h"

#include <map>
#include <set>

namespace excel::ooxml {

namespace {

using Sheet = TemplateInfo::Outline::Sheet;

const QString TemplateType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml");
const QString WorkbookType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");

[[noreturn]] void Fail(const QString &text, const QString &part = QString())
{
    throw TemplateError(TemplateError::Kind::Unusable, part, text);
}

QString Folder(const QString &part)
{
    // Keeps the slash: "xl/workbook.xml" gives "xl/". Without a slash lastIndexOf is -1, so the
    // length is 0 and the folder is empty, which is the package's root.
    return part.left(part.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString RelsOf(const QString &part)
{
    return Folder(part) + QStringLiteral("_rels/") + part.mid(part.lastIndexOf(QLatin1Char('/')) + 1) +
           QStringLiteral(".rels");
}

namespace {

struct Relationship {
    QString id, type, target; // target from the package's root
};

// The relationships of `source` that `wanted` keeps, in their order.
std::vector<Relationship> Relationships(TemplatePackage &package, const QString &source,
                                        const std::function<bool(const Relationship &)> &wanted)
{
    std::vector<Relationship> found;
    const QString part = RelsOf(source);
    // A part without relationships is no failure here; ReadOutline decides whether it can do
    // without them.
    if (!package.Has(part))
        return found;
    XmlIn in(package, part);
    int count = 0;
    while (in.Next() != XmlToken::EndDocument) {
        if (in.Token() != XmlToken::StartElement || LocalName(in.Name()) != "Relationship")
            continue;
        // Counts external and unwanted relationships too, so the limit bounds what is read and not
        // just what is kept.
        if (++count > MaxTemplateRelationships)
            Fail(QStringLiteral("its part %1 holds more than %2 relationships").arg(part).arg(MaxTemplateRelationships),
                 part);
        const Attributes a = AttributesOf(in);
        if (ValueOf(a, "TargetMode") == QLatin1String("External"))
            continue;
        const QString target = ValueOf(a, "Target");
        // Made to match the names TemplatePackage lists: from xl/workbook.xml, both
        // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" become
        // "xl/worksheets/sheet1.xml".
        const Relationship r{ValueOf(a, "Id"), ValueOf(a, "Type"),
                             target.startsWith(QLatin1Char('/')) ? target.mid(1) : Folder(source) + target};
        if (wanted(r))
            found.push_back(r);
    }
    return found;
}

// The sheets of the workbook's first <sheets> and the active tab of its first workbook view.
void ReadSheets(TemplatePackage &package, WorkbookOutline &outline)
{
    XmlIn in(package, outline.part);
    QByteArray prefix;
    bool sheetsRead = false, viewsRead = false;
    while (in.Next() != XmlToken::EndDocument) {
        // The root's prefix is the one its children are sought by: under x:workbook the sheets are
        // in x:sheets.
        if (in.Token() == XmlToken::StartElement && in.Depth() == 1)
            prefix = PrefixOf(in.Name());
        if (!in.StartsChildOf(1))
            continue;
        const QByteArray name = in.Name().toByteArray();
        if (name == prefix + "sheets" && !sheetsRead) {
            sheetsRead = true;
            Inside(in, [&] {
                if (!in.StartsChildOf(2))
                    return;
                if (outline.sheets.size() == std::size_t(MaxTemplateSheets))
                    Fail(QStringLiteral("it lists more than %1 sheets").arg(MaxTemplateSheets));
                const Attributes attributes = AttributesOf(in);
                // The part stays empty and worksheet stays true until ReadOutline has matched the
                // relationship.
                Sheet sheet{ValueOf(attributes, "name"), QString(), QString(), true};
                // its relationship: the attribute "id" in the relationships' namespace, whatever its prefix
                for (const auto &[key, value] : attributes)
                    if (key.ends_with(":id") && sheet.relationship.isEmpty())
                        sheet.relationship = QString::fromStdString(value);
                outline.sheets.push_back(sheet);
            });
        } else if (name == prefix + "bookViews" && !viewsRead) {
            viewsRead = true;
            bool first = true;
            Inside(in, [&] {
                if (first && in.StartsChildOf(2) && in.Is(prefix + "workbookView")) {
                    first = false;
                    // Text that is no number gives 0, the first tab.
                    outline.activeTab = ValueOf(AttributesOf(in), "activeTab").toInt();
                }
            });
        } else {
            SkipElement(in);
        }
    }
}

} // namespace

// Works in two rounds, since the sheets give only relationship ids, and the workbook's
// relationships can be narrowed to the needed ones once those ids are known. The stamp in
// outline.file is not set here.
WorkbookOutline ReadOutline(TemplatePackage &package)
{
    WorkbookOutline outline;
    const auto office = Relationships(package, QString(), [](const Relationship &r) {
        // Comparing the end of the type accepts both the transitional and the strict form of the
        // format, whose types begin differently.
        return r.type.endsWith(QLatin1String("/officeDocument"));
    });
    if (office.empty())
        Fail(QStringLiteral("it has no workbook"));
    outline.part = office.front().target;
    if (!package.Has(outline.part))
        Fail(QStringLiteral("it has no workbook part"));
    ReadSheets(package, outline);
    if (outline.sheets.empty())
        Fail(QStringLiteral("it lists no worksheets"));
    std::set<QString> ids;
    for (const Sheet &sheet : outline.sheets)
        ids.insert(sheet.relationship);
    std::map<QString, Relationship> byId; // the last of an id counts
    for (const Relationship &r : Relationships(package, outline.part, [&](const Relationship &r) {
             return ids.count(r.id) || r.type.endsWith(QLatin1String("/calcChain"));
         })) {
        if (r.type.endsWith(QLatin1String("/calcChain")))
            outline.calcChain = r.target;
        if (ids.count(r.id))
            byId[r.id] = r;
    }
    for (Sheet &sheet : outline.sheets) {
        const auto found = byId.find(sheet.relationship);
        // A sheet whose id leads nowhere keeps an empty part and worksheet true, so the part has
        // to be looked at as well. A chart sheet's type ends with "/chartsheet" and makes
        // worksheet false.
        if (found != byId.end()) {
            sheet.part = found->second.target;
            sheet.worksheet = found->second.type.endsWith(QLatin1String("/worksheet"));
        }
    }
    return outline;
}

// Unpacks the part (so that a damaged one shows) and looks at it as the reader would be given it


void CopyWorkbook(XmlIn &in, XmlOut &out, int active)
{
    // The schema fixes the order of a workbook's children; the names listed here and for calcPr
    // are those that come before the element, so that a missing one can be put in its place.
    Placement views{"bookViews", {"fileVersion", "fileSharing", "workbookPr", "workbookProtection"}};
    Placement calc{"calcPr",
                   {"fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets",
                    "functionGroups", "externalReferences", "definedNames"}};
    // The argument counts sheets from 1 and the attribute from 0: sheet 3 is written as "2".
    const QString activeTab = QString::number(active - 1);
    bool viewsSeen = false, calcSeen = false;
    const auto make = [&](QByteArrayView child, const QByteArray &prefix) {
        // Views go before calcPr, which keeps the schema's order when both are due at the same
        // child.
        if (views.Due(child, prefix)) {
            out.Start(prefix + "bookViews");
            WriteStart(out, prefix + "workbookView", {{"activeTab", activeTab.toStdString()}});
            out.End();
            out.End();
        }
        if (calc.Due(child, prefix)) {
            WriteStart(out, prefix + "calcPr", {{"fullCalcOnLoad", "1"}});
            out.End();
        }
    };
    const auto element = [&](const QByteArray &prefix) {
        const QByteArray name = in.Name().toByteArray();
        // Has to run before the child is copied, as a missing element belongs in front of it.
        make(name, prefix);
        if (name == prefix + "bookViews" && !viewsSeen) {
            viewsSeen = true;
            CopyEvent(in, out);
            bool first = true;
            Inside(in, [&] {
                // Only the first view is changed; further views and what lies between them are
                // copied as they are.
                if (!first || !in.StartsChildOf(2)) {
                    CopyEvent(in, out);
                    return;
                }
                first = false;
                Attributes view = AttributesOf(in);
                Set(view, "activeTab", activeTab);
                // The first tab shown in the tab bar must not lie beyond the active one. With
                // active 2, a firstSheet of 3 is greater than 1 and is removed, which means 0 by
                // default; a firstSheet of 1 stays.
                if (ValueOf(view, "firstSheet").toInt() > active - 1)
                    Remove(view, "firstSheet");
                WriteStart(out, in.Name(), view);
                CopyContent(in, out);
            });
            CopyEvent(in, out);
        } else if (name == prefix + "calcPr" && !calcSeen) {
            calcSeen = true;
            Attributes calcPr = AttributesOf(in);
            Set(calcPr, "fullCalcOnLoad", QStringLiteral("1"));
            // Without the attribute the mode is automatic, its default; other modes are kept.
            if (ValueOf(calcPr, "calcMode") == QLatin1String("manual"))
                Remove(calcPr, "calcMode");
            WriteStart(out, name, calcPr);
            CopyContent(in, out);
        } else {
            CopyElement(in, out);
        }
    };
    // The empty child name gives make a turn for elements still due when no child came after their
    // place.
    CopyPart(in, out, element, [&](const QByteArray &prefix) { make({}, prefix); });
}

void CopyContentTypes(XmlIn &in, XmlOut &out, const QString &workbook, const QString &dropped)
{
    const auto element = [&](const QByteArray &) {
        Attributes type = AttributesOf(in);
        const QString part = ValueOf(type, "PartName");
        // Content types name parts with a leading slash, while the outline's names have none.
        if (part == QLatin1Char('/') + workbook) {
            const QString contentType = ValueOf(type, "ContentType");
            // A macro-enabled template has another type and is refused here, as relabelling it
            // would misstate what the package holds.
            if (contentType != TemplateType && contentType != WorkbookType)
                Fail(QStringLiteral("workbooks of the type %1 cannot be made from a template").arg(contentType));
            Set(type, "ContentType", WorkbookType);
            WriteStart(out, in.Name(), type);
            CopyContent(in, out);
        } else if (!dropped.isEmpty() && part == QLatin1Char('/') + dropped) {
            SkipElement(in);
        } else {
            CopyElement(in, out);
        }
    };
    CopyPart(in, out, element, [](const QByteArray &) {});
}

void CopyWithoutRelationship(XmlIn &in, XmlOut &out, const QString &type)
{
    const auto element = [&](const QByteArray &) {
        // The type given should begin with its slash, as in "/calcChain": a bare "sheet" would
        // also drop worksheets, and an empty text would match every relationship.
        if (ValueOf(AttributesOf(in), "Type").endsWith(type))
            SkipElement(in);
        else
            CopyElement(in, out);
    };
    CopyPart(in, out, element, [](const QByteArray &) {});
}

} // namespace excel::ooxml
