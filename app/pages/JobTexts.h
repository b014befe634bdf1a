#pragma once
// The texts the preview and save jobs show, and the names they use, defined once
// for the jobs and their tests.

// ---- both jobs ----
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
// The document itself could not be repaired (its part is missing, cannot be read,
// or nothing of it can be seen), but its pictures were recovered: the preview
// shows them, and a save with "Save recovered images" keeps them alone.
inline constexpr const wchar_t* kStatusImagesOnly = L"Only images were recovered.";

// The Standard output's file name, in the work folder (preview) or the output folder (save).
inline constexpr const wchar_t* kHtmlOutputName = L"output.html";

// ---- the preview jobs ----
inline constexpr const wchar_t* kPreviewStatusRunning = L"Please wait while process is running....";
inline constexpr const wchar_t* kPreviewStatusAnalyzingFile = L"Analyzing corrupt file....";
inline constexpr const wchar_t* kPreviewStatusExtractingImages = L"Please wait while images are extracting..";
inline constexpr const wchar_t* kPreviewStatusImagesDone = L"Image extraction done..";
inline constexpr const wchar_t* kPreviewStatusCompleted = L"Repairing process completed successfully.";
inline constexpr const wchar_t* kPreviewLogStarts = L"Recovery process starts...";
inline constexpr const wchar_t* kPreviewLogRecoveringImages = L"Recovering images from file...";
inline constexpr const wchar_t* kPreviewLogNoData =
    L"No data to recover,please select standard mode to recover the data.";
// A thumbnail's caption is the prefix and its number from 1; the Advanced log adds the suffix.
inline constexpr const wchar_t* kPreviewImageCaptionPrefix = L"Image";
inline constexpr const wchar_t* kPreviewImageRecoveredSuffix = L" recovered...";

// ---- the save jobs ----
// The current-file text: the source's path between the two.
inline constexpr const wchar_t* kSaveProcessingBefore = L"Please wait while ";
inline constexpr const wchar_t* kSaveProcessingAfter = L" is processing....";
inline constexpr const wchar_t* kSaveStatusCompleted = L"Repairing process completed successfully...";
inline constexpr const wchar_t* kSaveStatusCompletedWithErrors = L"Repairing process completed with errors.";
inline constexpr const wchar_t* kSaveStatusSavingImages = L"Saving images....";
inline constexpr const wchar_t* kSaveStatusCreatingOutput = L"Creating output file..";
inline constexpr const wchar_t* kSaveSingleFileCompleted = L"Recovery for selected file(s) has been completed successfully.";
inline constexpr const wchar_t* kSaveFileListCompleted =
    L"Recovery for selected Docx file(s) has been completed successfully.";
// The single file's notice when only its pictures were saved; the pictures'
// folder follows on a line of its own.
inline constexpr const wchar_t* kSaveImagesOnlyNotice =
    L"The document could not be repaired. Only its recovered images were saved, in:";
// The list's message when not every file was saved whole: the files saved whole
// and the list's length; then, under its heading, each group of files not saved
// whole (nothing saved, only images saved), their paths one a line, at most
// kSaveMaxNamedFailures of a group, then the count of those left unnamed, so that
// a long list of failures still fits on the screen.
inline constexpr const wchar_t* kSavePartialListFormat = L"Recovery has been completed for %d of %d selected Docx file(s).";
inline constexpr const wchar_t* kSaveNothingSavedHeading =
    L"These file(s) could not be repaired, and nothing was saved for them:";
inline constexpr const wchar_t* kSaveImagesOnlyHeading =
    L"These file(s) could not be repaired; only their recovered images were saved:";
inline constexpr const wchar_t* kSaveMoreFailuresFormat = L"\n...and %d more.";
inline constexpr int kSaveMaxNamedFailures = 10;
