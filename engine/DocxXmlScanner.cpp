#include "engine/DocxXmlScanner.h"

CDocxXmlScanner::CDocxXmlScanner() = default;

CDocxXmlScanner::~CDocxXmlScanner() = default;
