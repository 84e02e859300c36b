#include "corvane/backend/document_database.h"

#include <cmath>
#include <limits>
#include <set>

namespace corvane::backend {

namespace {

void checkFields(const std::vector<AggregateField>& fields) {
  if (fields.empty()) throw BackendError(BackendErrorCode::invalidArgument, "an aggregation query needs a field");
  std::set<std::string, std::less<>> aliases;
  for (const auto& f : fields) {
    if (f.alias.empty() || !aliases.insert(f.alias).second)
      throw BackendError(BackendErrorCode::invalidArgument, "aggregation aliases must be distinct and not empty");
    if (f.op != AggregateField::Op::count && (!f.field || f.field->isDocumentId()))
      throw BackendError(BackendErrorCode::invalidArgument, "sum and average need a document field");
  }
}

}  // namespace

AggregateResult aggregateDocuments(const std::vector<DocumentSnapshot>& documents,
                                   const std::vector<AggregateField>& fields) {
  checkFields(fields);
  AggregateResult out;
  for (const auto& f : fields) {
    if (f.op == AggregateField::Op::count) {
      out.insert_or_assign(f.alias, DocumentValue(static_cast<std::int64_t>(documents.size())));
      continue;
    }
    std::int64_t integers = 0;
    double total = 0;
    bool asDouble = false;
    std::size_t numbers = 0;
    for (const auto& d : documents) {
      const DocumentValue* v = d.get(*f.field);
      if (!v || !v->isNumber()) continue;
      ++numbers;
      total += *v->numberValue();
      if (const auto i = v->integerValue()) {
        if (__builtin_add_overflow(integers, *i, &integers)) asDouble = true;
      } else {
        asDouble = true;
      }
    }
    if (f.op == AggregateField::Op::sum)
      out.insert_or_assign(f.alias, asDouble ? DocumentValue(total) : DocumentValue(integers));
    else
      out.insert_or_assign(f.alias, numbers ? DocumentValue(total / static_cast<double>(numbers)) : DocumentValue(nullptr));
  }
  return out;
}

void Transaction::apply(Write write) {
  checkWrite(write);
  std::visit(
      [&](auto& w) {
        using W = std::decay_t<decltype(w)>;
        if constexpr (std::is_same_v<W, SetWrite>) {
          if (!w.transforms.empty())
            throw BackendError(BackendErrorCode::failedPrecondition, "this transaction takes no field transforms");
          if (w.merge) setMerge(std::move(w.path), std::move(w.data));
          else set(std::move(w.path), std::move(w.data));
        } else if constexpr (std::is_same_v<W, UpdateWrite>) {
          if (!w.transforms.empty())
            throw BackendError(BackendErrorCode::failedPrecondition, "this transaction takes no field transforms");
          update(std::move(w.path), std::move(w.fields));
        } else if constexpr (std::is_same_v<W, CreateWrite>) {
          create(std::move(w.path), std::move(w.data));
        } else {
          remove(std::move(w.path));
        }
      },
      write);
}

QuerySnapshot Transaction::getQuery(const Query&) {
  throw BackendError(BackendErrorCode::failedPrecondition, "this transaction cannot query");
}

AggregateResult DocumentDatabase::aggregate(const Query& query, const std::vector<AggregateField>& fields,
                                            std::stop_token stop) {
  checkFields(fields);
  return aggregateDocuments(this->query(query, Source::server, stop).documents, fields);
}

}  // namespace corvane::backend
