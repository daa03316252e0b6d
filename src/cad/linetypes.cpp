/*
 * Turns a band's line type number into the two names AutoCAD may know it by, one from the message
 * table and one built in.
 */
#include "cad/linetypes.h"

#include "settings/messages.h"

QString GetLineTypeName(int number)
{
    switch (number) {
    case 2:
        return LoadStr(msg::LineTypeDashed);
    case 3:
        return LoadStr(msg::LineTypeDot);
    case 4:
        return LoadStr(msg::LineTypeDashDot);
    case 5:
        return LoadStr(msg::LineTypeZigzag);
    default:
        return LoadStr(msg::LineTypeContinuous);
    }
}

QString GetLineTypeLocalName(int number)
{
    switch (number) {
    case 2:
        return QStringLiteral("штриховая");
    case 3:
        return QStringLiteral("пунктирная");
    case 4:
        return QStringLiteral("штрихпунктирная");
    case 5:
        return QStringLiteral("зигзаг");
    // Number 1 lands here, as does anything outside 2..5.
    default:
        return QStringLiteral("Continuous");
    }
}
