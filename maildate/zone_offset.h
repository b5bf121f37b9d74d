// Zone offsets and local time: reads the zone text that follows an Internet-message date
// ("+0900", "GMT", "+0900 (JST)") as a signed fraction of a day, and moves a parsed date from its
// zone to the local zone, with the local offset from UTC as it stands at the moment of the call.
#pragma once

#include <string>
#include <string_view>

#include "common/date_time.h"
#include "platform/time_zone.h"

namespace quillmark::maildate {

struct ZoneOffset {
  std::u16string_view Name;
  std::u16string_view Offset;  // "+hhmm" or "-hhmm"
};

// Searched from the first row on. Some values are not the zones' usual ones ("CDT", "CST" and
// "EST" as Australian zones, "EDT" at "+1100", "WST" at "+0900"); they are kept exactly as they
// are, as dates have always been read with them.
inline constexpr ZoneOffset ZoneOffsetTable[] = {
    {u"A", u"+0100"},    {u"ACDT", u"+1030"},  {u"ACST", u"+0930"}, {u"ADT", u"-0300"},
    {u"AEDT", u"+1100"}, {u"AEST", u"+1000"},  {u"AKDT", u"-0800"}, {u"AKST", u"-0900"},
    {u"AST", u"-0400"},  {u"AWDT", u"+0900"},  {u"AWST", u"+0800"}, {u"B", u"+0200"},
    {u"BST", u"+0100"},  {u"C", u"+0300"},     {u"CDT", u"+1030"},  {u"CEDT", u"+0200"},
    {u"CEST", u"+0200"}, {u"CET", u"+0100"},   {u"CST", u"+1030"},  {u"CXT", u"+0700"},
    {u"D", u"+0400"},    {u"E", u"+0500"},     {u"EDT", u"+1100"},  {u"EEDT", u"+0300"},
    {u"EEST", u"+0300"}, {u"EET", u"+0200"},   {u"EST", u"+1100"},  {u"F", u"+0600"},
    {u"G", u"+0700"},    {u"GMT", u"+0000"},   {u"H", u"+0800"},    {u"HAA", u"-0300"},
    {u"HAC", u"-0500"},  {u"HADT", u"-0900"},  {u"HAE", u"-0400"},  {u"HAP", u"-0700"},
    {u"HAR", u"-0600"},  {u"HAST", u"-1000"},  {u"HAT", u"-0230"},  {u"HAY", u"-0800"},
    {u"HNA", u"-0400"},  {u"HNC", u"-0600"},   {u"HNE", u"-0500"},  {u"HNP", u"-0800"},
    {u"HNR", u"-0700"},  {u"HNT", u"-0330"},   {u"HNY", u"-0900"},  {u"I", u"+0900"},
    {u"IST", u"+0100"},  {u"K", u"+1000"},     {u"L", u"+1100"},    {u"M", u"+1200"},
    {u"MDT", u"-0600"},  {u"MEHSZ", u"+0300"}, {u"MESZ", u"+0200"}, {u"MEZ", u"+0100"},
    {u"MSD", u"+0400"},  {u"MSK", u"+0300"},   {u"MST", u"-0700"},  {u"N", u"-0100"},
    {u"NDT", u"-0230"},  {u"NFT", u"+1130"},   {u"NST", u"-0330"},  {u"O", u"-0200"},
    {u"P", u"-0300"},    {u"PDT", u"-0700"},   {u"PST", u"-0800"},  {u"Q", u"-0400"},
    {u"R", u"-0500"},    {u"S", u"-0600"},     {u"T", u"-0700"},    {u"U", u"-0800"},
    {u"UT", u"+0000"},   {u"UTC", u"+0000"},   {u"V", u"-0900"},    {u"W", u"-1000"},
    {u"WDT", u"+0900"},  {u"WEDT", u"+0100"},  {u"WEST", u"+0100"}, {u"WET", u"+0000"},
    {u"WST", u"+0900"},  {u"X", u"-1100"},     {u"Y", u"-1200"},    {u"Z", u"+0000"},
};

// The offset text of the first row whose name equals name (letter case ignored), "-0000" when
// none does. The text lives as long as the program.
std::u16string_view ZoneNameToOffsetText(std::u16string_view name);

// The signed offset of a zone text ("+0900" is +0.375) from its first word, a numeric offset or
// a zone name; 0 for anything not understood. Never throws.
double OffsetTextToDayFraction(std::u16string_view text);

// Local time minus UTC as a signed fraction of a day, for the moment of the call. Throws
// EQmFailedToRetreiveTimeZoneInfo when the zone reports failure or an unknown status.
common::TDateTime LocalUtcOffset(const platform::TimeZone& zone);

// The local date-time of an Internet-message date text; 0 when the text cannot be parsed (the
// zone is then not asked). A zone text that is not understood counts as UTC. Throws
// EQmFailedToRetreiveTimeZoneInfo as LocalUtcOffset does.
common::TDateTime InternetDateToLocal(std::u16string_view text, const platform::TimeZone& zone);

}  // namespace quillmark::maildate
