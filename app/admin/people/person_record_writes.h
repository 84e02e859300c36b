#pragma once

#include <stop_token>
#include <string_view>
#include <vector>

#include "corvane/backend/document_path.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/write_batch.h"

// The two writes that the people saves and the people import share.
namespace corvane::app::admin {

class NativeAdminModel;

// The merge write of a stored person or group record: the access guard,
// "_fl_meta_" rebuilt from the stored one with `status` and the server time,
// every field of `values` replaced and the rest kept, `transforms` applied.
// An update: a record deleted meanwhile is not made anew.
void mergeWrite(NativeAdminModel& model, const backend::DocumentPath& path, std::string_view collection,
                const backend::DocumentData& stored, backend::DocumentData values, std::string_view status,
                std::vector<backend::FieldTransform> transforms, std::stop_token stop);

// Adds `member` to the array `arrayField` of the record at `path` (an array
// union: a reference already there is not added twice).
void linkInto(NativeAdminModel& model, const backend::DocumentPath& path, const char* arrayField,
              const backend::DocumentReference& member, std::stop_token stop);
// The same for several members in one write; nothing is written for none.
void linkInto(NativeAdminModel& model, const backend::DocumentPath& path, const char* arrayField,
              const std::vector<backend::DocumentReference>& members, std::stop_token stop);

}  // namespace corvane::app::admin
