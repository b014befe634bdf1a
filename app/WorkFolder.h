#pragma once
// The fixed names inside the work folder. The work folder itself lies in the user's
// private temp folder; every job's intermediate files live below it.

inline constexpr const wchar_t* kWorkFolderName = L"sRecDocxTmp";
inline constexpr const wchar_t* kWaitPageFileName = L"temp.mht";      // resource 177
inline constexpr const wchar_t* kTemplateFileName = L"Sample.docx";   // resource 178
inline constexpr const wchar_t* kTemplateFolderName = L"Sample docx"; // the extracted template
inline constexpr const wchar_t* kTrialFolderName = L"Rec_Docx";       // the Advanced preview's output
inline constexpr const wchar_t* kTrialFileName = L"RepFile.docx";
inline constexpr const wchar_t* kEmptyPageFileName = L"empty.html";  // the view after an aborted preview
