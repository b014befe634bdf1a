#pragma once
// Integer ids of the resources compiled into the program.
constexpr unsigned IDR_WAIT_PAGE = 177;     // the please-wait page (MHTML)
constexpr unsigned IDR_TEMPLATE_DOCX = 178; // the blank template package
