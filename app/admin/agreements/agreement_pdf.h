#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>

#include "admin/agreements/agreement_form.h"

class QPaintDevice;
class QTextDocument;

namespace corvane::app::admin::agreements {

// The style every HTML block of the agreement is shown and printed with.
inline constexpr std::string_view kAgreementStyle =
    "<style>body{font-family:Arial;font-size:11pt;color:#000}p{margin-bottom:8pt}</style>";

// An HTML fragment as styled text: the agreement's style before it; the
// fragment as plain text when the markup gives no text at all. Laid out for
// `device` when given (the PDF), else for the screen. Pictures come only
// from data addresses in the fragment: a file or other address it names is
// never read.
std::unique_ptr<QTextDocument> agreementAttributedText(const std::string& fragment, QPaintDevice* device = nullptr);
// The same as rich text for a view's text item.
QString agreementRichText(const std::string& fragment);

// The signed agreement as a PDF of A4 pages (595 x 842 points, 40 points of
// margin): the title as a first-level heading, then every element in order,
// HTML blocks and "text" lines flowed over the pages, the signature heading
// and picture, the pictures of "image" elements. Throws
// FileFailure(unavailable) for an incomplete agreement or a signature that
// is no picture.
QByteArray renderAgreementPDF(const core::JSONValue& definition, const AgreementAnswers& answers,
                              const QByteArray& signature, std::string_view language);

}  // namespace corvane::app::admin::agreements
