// The agent's attribute type strings, in the order of CFAttribute::Type, for
// the tests and fuzz targets that build attributes of every type. Kept apart
// from the tool's own table so that the tests check its mapping rather than
// share it.
#pragma once

#include <cstddef>

namespace TestSupport {

inline constexpr const char *attributeTypeNames[] = {
    "CHECKBOX",
    "NUMERIC",
    "DECIMAL",
    "TEXT",
    "TEXT_ENCRYPTED",
    "EMAIL",
    "URL",
    "IP_ADDRESS",
    "PHONE",
    "TEXT_MULTILINE",
    "MULTI_SELECT",
    "NODE_MULTI_SELECT",
    "CLIENT_MULTI_SELECT",
    "CLIENT_LOCATION_MULTI_SELECT",
    "DROPDOWN",
    "NODE_DROPDOWN",
    "CLIENT_DROPDOWN",
    "CLIENT_LOCATION_DROPDOWN",
    "DATE",
    "DATE_TIME",
    "TIME",
    "ATTACHMENT",
    "WYSIWYG",
};
inline constexpr std::size_t attributeTypeCount =
    sizeof attributeTypeNames / sizeof *attributeTypeNames;

} // namespace TestSupport
