#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "admin/accounts/group_rows.h"
#include "admin/model/admin_types.h"

// The group editor's values and its save: a home group ("groepen") of the
// selected school, new or stored.
namespace corvane::app::admin {

class NativeAdminModel;

// The editor's value of a loaded group row: its id, name, school year,
// school (the id the stored "school" reference names, else ""), whether
// it is published, its order and student count.
AdminGroup groupFromRow(const AdminGroupRow& row);
// A new group of `schoolID` in the school year `schoolYear`: visible,
// order 0, no id.
AdminGroup newGroup(const std::string& schoolID, const std::string& schoolYear);
// The order a new group gets: the largest order of the rows plus 1; 0
// without rows.
std::int64_t nextGroupOrder(const std::vector<AdminGroupRow>& rows);
// A name that is not blank and a school year of at least 9 characters
// (such as 2025/2026), both without surrounding white space.
bool groupIsValid(const AdminGroup& group);

// Saves the group. A new one (empty id) gets a fresh random lower-case id
// and is created visible with `newOrder`, no students and the signed-in
// employee (when the session has a profile) as its staff. A stored one is
// merged: name, school year, order and school replaced, visible or draft
// as `group.published` says, its students kept, its staff written only
// when it has none. Refused with unavailable() before anything is written
// when the values are not valid, the school is not the selected school of
// this administrator, or the stored record is no group of that school in
// this tenant. Ends with the notice "ADMIN.CHANGES_SAVED".
void saveGroup(NativeAdminModel& model, const AdminGroup& group, std::int64_t newOrder, std::stop_token stop = {});

}  // namespace corvane::app::admin
