#include "app/UnzipStep.h"

#include "engine/Zip.h"

int ExtractDocxAndTemplate(CString sourcePath, CString templatePath, CString documentFolder, CString templateFolder,
                           HWND page) {
    Zip zip;
    zip.m_hProgressWnd = page;
    if (!documentFolder.IsEmpty()) zip.Unzip(sourcePath, documentFolder);
    if (!templateFolder.IsEmpty()) zip.Unzip(templatePath, templateFolder);
    return 1;
}
