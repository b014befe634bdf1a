/*
 * The chosen style and each style's sheet resource are kept in statics. SetStyle and
 * SetStyleSheetResource must therefore run before SetDefaultManager. SetDefaultManager applies the
 * font, the Fusion style and the current style's sheet to the running QApplication.
 * BCGCBProCleanUp removes the sheet and clears the recorded name.
 */
#include "platform/ui/VisualManager.h"

#include <QApplication>
#include <QFont>
#include <map>
#include <string>

#include "platform/core/Resources.h"

namespace {
CBCGPVisualManager2007::Style g_style = CBCGPVisualManager2007::VS2007_LunaBlue;
std::map<int, UINT>& Sheets() {
    static std::map<int, UINT> sheets;
    return sheets;
}
std::string g_applied;
}  // namespace

void CBCGPVisualManager2007::SetStyle(Style style) { g_style = style; }

void CBCGPVisualManager2007::SetStyleSheetResource(Style style, UINT textResourceId) {
    Sheets()[style] = textResourceId;
}

CBCGPVisualManager* CBCGPVisualManager2007::Create() {
    static CBCGPVisualManager2007 manager;
    return &manager;
}

void CBCGPVisualManager::SetDefaultManager(CBCGPVisualManager* (*factory)()) {
    // The factory runs only for its side effect; the manager it returns is not kept.
    if (factory) factory();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // The dialog font of the templates, "MS Shell Dlg" at 8 points, by its
    // nearest free relative.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    app->setFont(font);
    app->setStyle(QStringLiteral("Fusion"));
    auto it = Sheets().find(g_style);
    ResourceData data;
    // Without a registered sheet or a found resource, the font and style stay applied, but no
    // sheet is set and the recorded name is left unchanged.
    if (it == Sheets().end() || !FindResourceData(it->second, RT_TEXT, data)) return;
    QString sheet = QString::fromUtf8(reinterpret_cast<const char*>(data.data), static_cast<qsizetype>(data.size));
    app->setStyleSheet(sheet);
    // For example, VS2007_ObsidianBlack is recorded as "Office2007/1".
    g_applied = "Office2007/" + std::to_string(static_cast<int>(g_style));
}

void BCGCBProCleanUp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(QString());
    g_applied.clear();
}

const char* CurrentStyleSheetName() { return g_applied.c_str(); }
