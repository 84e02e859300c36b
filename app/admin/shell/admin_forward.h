#pragma once

// The administration's classes that a header names without needing their
// definition, for the areas in namespaces of their own.
namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

}  // namespace corvane::app::admin
