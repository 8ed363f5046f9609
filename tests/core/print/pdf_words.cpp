/*
 * Turns PDF bytes into words with their boxes, page by page, through poppler, so tests can check
 * both text and position. Bytes that poppler rejects count as a test failure and yield no pages.
 */
#include "pdf_words.h"

#include <gtest/gtest.h>
#include <poppler-document.h>
#include <poppler-page.h>

#include <memory>

std::vector<PdfPage> read_pdf_words(const std::string& pdf_bytes) {
    // Poppler takes a pointer to a modifiable std::vector<char>, so the const bytes are copied.
    std::vector<char> data(pdf_bytes.begin(), pdf_bytes.end());
    std::unique_ptr<poppler::document> document(poppler::document::load_from_data(&data));
    if (!document) {
        ADD_FAILURE() << "poppler cannot read the PDF";
        return {};
    }
    std::vector<PdfPage> pages;
    for (int i = 0; i < document->pages(); ++i) {
        std::unique_ptr<poppler::page> page(document->create_page(i));
        const poppler::rectf box = page->page_rect();
        PdfPage result{box.width(), box.height(), {}};
        for (const poppler::text_box& word : page->text_list()) {
            const poppler::rectf r = word.bbox();
            const poppler::byte_array utf8 = word.text().to_utf8();
            result.words.push_back({std::string(utf8.begin(), utf8.end()), r.x(), r.y(), r.width(), r.height()});
        }
        pages.push_back(std::move(result));
    }
    return pages;
}

std::string page_text(const PdfPage& page) {
    std::string text;
    for (const PdfWord& word : page.words) {
        // The single space lets a search such as "Zeta Anna" match across separate words.
        if (!text.empty()) text += ' ';
        text += word.text;
    }
    return text;
}
