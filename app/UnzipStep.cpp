/*
 * Salvages the damaged package and the template with one Zip object that reports progress to the
 * page.
 */
#include "app/UnzipStep.h"

#include "engine/salvage/Zip.h"

int ExtractDocxAndTemplate(CString sourcePath, CString templatePath, CString documentFolder, CString templateFolder,
                           HWND page) {
    Zip zip;
    zip.m_hProgressWnd = page;
    // Separate statements, so the template's extraction runs even when the document's fails; an
    // empty folder skips its Unzip and counts as a failure.
    const bool documentExtracted = !documentFolder.IsEmpty() && zip.Unzip(sourcePath, documentFolder) != 0;
    const bool templateExtracted = !templateFolder.IsEmpty() && zip.Unzip(templatePath, templateFolder) != 0;
    return documentExtracted && templateExtracted ? 1 : 0;
}
