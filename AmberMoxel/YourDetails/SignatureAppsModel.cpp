/*
 * Reads the records of applications and turns them into what a settings row and its form show: one
 * joined line of names and a sorted list with switches. The free functions do the sorting and
 * joining, and the QObject converts their results for QML. It keeps no copy of the choice: a
 * switch is written to the records, whose observer call emits changed(), and the properties are
 * then read afresh.
 */
#include "YourDetails/SignatureAppsModel.h"

#include <QVariantMap>
#include <algorithm>
#include <unicode/listformatter.h>

#include "Text/TemplateText.h"

namespace moxel {

namespace SignatureApps {

// A null locale means ICU's default one. Equal names keep the order of ids, as the sort is stable.
std::optional<std::string> names(const AppRecords::Ids& ids, const AppRecords& records, const char* locale) {
    if (ids.empty()) return std::nullopt;
    std::vector<std::string> list;
    for (const auto& id : ids) list.push_back(records.name(id));
    std::stable_sort(list.begin(), list.end(),
                     [](const std::string& a, const std::string& b) { return templatetext::standardLess(a, b); });
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(
        locale ? icu::Locale(locale) : icu::Locale::getDefault(), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    // Without a formatter the names are joined by commas alone, so three give "A, B, C" with no
    // "and".
    if (U_FAILURE(status) || !formatter) {
        std::string out;
        for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + list[i];
        return out;
    }
    std::vector<icu::UnicodeString> texts;
    for (const auto& name : list) texts.push_back(icu::UnicodeString::fromUTF8(name));
    icu::UnicodeString joined;
    formatter->format(texts.data(), int32_t(texts.size()), joined, status);
    std::string out;
    joined.toUTF8String(out);
    return out;
}

std::vector<std::pair<std::string, std::string>> apps(const AppRecords& records) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& id : records.richSignatureCandidates()) out.emplace_back(id, records.name(id));
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return templatetext::standardLess(a.second, b.second); });
    return out;
}

}  // namespace SignatureApps

SignatureAppsModel::SignatureAppsModel(AppRecords& records, QObject* parent) : QObject(parent), records_(records) {
    // The property that changed is not looked at, so any change in the records makes both
    // properties be read again.
    token_ = records_.observe([this](AppRecords::Property) { emit changed(); });
}

// The observer holds this object's pointer, so it must be gone before the object is; the records
// must outlive the model.
SignatureAppsModel::~SignatureAppsModel() { records_.stopObserving(token_); }

QString SignatureAppsModel::summary() const {
    return QString::fromStdString(SignatureApps::names(records_.richSignature(), records_).value_or(""));
}

QVariantList SignatureAppsModel::apps() const {
    QVariantList out;
    const auto& chosen = records_.richSignature();
    for (const auto& [id, name] : SignatureApps::apps(records_))
        out.append(QVariantMap{{"id", QString::fromStdString(id)}, {"name", QString::fromStdString(name)},
                               {"on", chosen.count(id) > 0}});
    return out;
}

void SignatureAppsModel::setStyled(const QString& id, bool on) { records_.setRichSignature(id.toStdString(), on); }

}  // namespace moxel
