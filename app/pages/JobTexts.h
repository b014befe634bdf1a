#pragma once
// The texts that the preview jobs and the save jobs both show, and the names they
// both use inside a package, defined once.

// The source is missing, or is no regular file (a FIFO or socket would block).
inline constexpr const wchar_t* kInvalidSourceText = L"Selected file is not valid.Please select another file to recover.";

// The status chain of the engine's steps.
inline constexpr const wchar_t* kStatusScanning = L"Scanning....(1/6)";
inline constexpr const wchar_t* kStatusAnalyzing = L"Analyzing....(2/6)";
inline constexpr const wchar_t* kStatusPreparing = L"Preparing....(3/6)";
inline constexpr const wchar_t* kStatusExtracting = L"Extracting....(4/6)";
inline constexpr const wchar_t* kStatusWriting = L"Writing data ....(5/6)";
inline constexpr const wchar_t* kStatusVerifying = L"Verifying data ....(6/6)";
inline constexpr const wchar_t* kStatusAborted = L"Repairing process aborted.";

// The main part of a package, below its extraction folder.
inline constexpr const wchar_t* kDocumentPart = L"word/document.xml";
// The Standard output's file name, in the work folder (preview) or the output folder (save).
inline constexpr const wchar_t* kHtmlOutputName = L"output.html";
