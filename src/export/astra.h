#pragma once
// The Astra export: an XML document when the chosen file ends in ".xml", otherwise the tagged,
// tab-separated text form. Both group the details in runs of one material, per article.
#include "platform/vcl/dialogs.h"

#include <QString>

class QXmlStreamWriter;
class TExportTextFile;

void ExportAstra(vcl::FileDialogOptions &dialog, bool wholeOrder);
// Any failure shows "Export failed!".
void ExportAstraXml(const QString &fileName, bool wholeOrder);
// The material and part elements of the current article inside list_materials.
void ExportAstraXmlMaterial(QXmlStreamWriter &xml, bool wholeOrder);
void ExportAstraText(const QString &fileName, bool wholeOrder);
void ExportAstraTextMaterials(TExportTextFile &file, bool wholeOrder);
