#pragma once
// The line types of the bands (numbers 1..5) as AutoCAD names them: the name from the message
// table and the built-in alternative name of localised AutoCAD line-type files.
#include <QString>

QString GetLineTypeName(int number);
QString GetLineTypeLocalName(int number);
