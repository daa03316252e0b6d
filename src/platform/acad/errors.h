/*
 * Holds refusal messages as plain constants with no logic, so that code raising an error and code
 * comparing its text can share one wording. Since the text itself is what reaches a caller,
 * rewording a constant also changes what a comparison with a literal copy will match. The
 * constants are inline, so several source files can include them without clashing definitions.
 */
#pragma once
// The texts with which the stand-in drawing program refuses a call. Tests and the program see
// them as the text of ax::AutomationError.
namespace acad::err {

// Entity::CheckWritable is declared to raise this text for a locked layer and kWasErased for an
// erased entity.
inline constexpr const char *kOnLockedLayer = "On locked layer";
inline constexpr const char *kKeyNotFound = "Key not found";
inline constexpr const char *kInvalidIndex = "Invalid index";
inline constexpr const char *kInvalidInput = "Invalid input";
inline constexpr const char *kWasErased = "Object was erased";
inline constexpr const char *kDuplicateName = "Duplicate record name";
inline constexpr const char *kLinetypeNotFound = "Linetype not found in file";
inline constexpr const char *kCannotFreezeCurrent = "Cannot freeze the current layer";
inline constexpr const char *kFrozenLayerCurrent = "Cannot make a frozen layer current";
inline constexpr const char *kCallRejected = "Call was rejected by callee.";
inline constexpr const char *kNoDocument = "No document is open";
inline constexpr const char *kDisconnected = "The object invoked has disconnected from its clients.";
inline constexpr const char *kCancelled = "User cancelled the input";
inline constexpr const char *kNoUser = "No user is there to answer the prompt";
inline constexpr const char *kNotSimilarity = "Non-uniform scaling is not supported";
inline constexpr const char *kNoIntersection = "The plane does not cut the solid";
inline constexpr const char *kVariableUnknown = "Error getting system variable";
inline constexpr const char *kVariableReadOnly = "Error setting system variable";
inline constexpr const char *kStillBusy = "The drawing program stayed busy past the poll limit";

} // namespace acad::err
