/*
 * Looks up the text of a named value in a language. String first settles the language, then has
 * the enumerator turn the id into a table row, and takes the cell in that language's column. The
 * current language is read through a pointer that BindCurrentLanguage can aim at a variable owned
 * elsewhere; until then it refers to a built-in default. Compile-time checks tie the group ends,
 * the row count and the language ids together, since the lookup relies on them and does not check
 * them again at run time.
 */
#include "foundation/named_values.h"

// Read at each call of VersionString, so setting it takes effect from the next banner on. While it
// is false the banner is eVersionQuorvel.
bool g_fIsBrintok = false;

namespace NNamedValues {

namespace {

// Checks at compile time what the row numbering in CNamedValuesEnumerator takes for granted. An
// empty group would have its end at its own first id, which the walk has already stepped past, so
// it would never find that end. A group of 100 ids would end on the next hundred, and the jump
// from there would leave out a whole group.
constexpr bool GroupsAreWalkable()
{
    int count = 0;
    for (int g = 0; g < ciGroupCount; ++g) {
        // The end is exclusive, so the difference is the number of ids: group 1 ends at 117 and
        // holds 117 - 100 = 17 ids, 100 to 116.
        const int size = sNamedValueGroups[g] - 100 * g;
        if (size < 1 || size > 99)
            return false;
        count += size;
    }
    // The sum must match the declared number of table rows. Adding an id therefore means raising
    // both its group's end and ciValueCount, and inserting a row at the same place in the text
    // table.
    return count == ciValueCount;
}
static_assert(GroupsAreWalkable(), "every group must hold 1 to 99 ids, 357 in all");
// Compares the result of the enumerator's own walk with the table size, so an error in the walk is
// caught as well as one in the group ends.
static_assert(cNamedValuesEnumerator.RowCount() == ciValueCount);

constexpr EValue ceFirstLanguage = eLanguageEnglish;
constexpr EValue ceLastLanguage = eLanguageItalian;
// The language ids must be consecutive, 904 - 900 + 1 = 5, because String uses the distance from
// the first one as the column number. A new language needs its id directly after the last one and
// a new column in each row.
static_assert(ceLastLanguage - ceFirstLanguage + 1 == ciLanguageCount);

// Until the settings bind their shared choice the current language is English.
const EValue s_eDefaultLanguage = eLanguageEnglish;
// Both the pointer and its target are set by constant initialization, so a static constructor in
// any source file can ask for a text before the settings exist.
const EValue* s_pCurrentLanguage = &s_eDefaultLanguage;

}  // namespace

// Keeps the address and not the value, so the caller's variable has to outlive its use here. An
// owner that goes away earlier must first bind null or another variable, or the next lookup reads
// a dead object.
void BindCurrentLanguage(const EValue* pLanguage)
{
    s_pCurrentLanguage = pLanguage != nullptr ? pLanguage : &s_eDefaultLanguage;
}

EValue CurrentLanguage()
{
    return *s_pCurrentLanguage;
}

// Returns a copy that the caller owns. The bytes are ISO 8859-1, one byte per character, so the
// length of the string is also its width in characters.
std::string String(EValue value, EValue language)
{
    // The substitute has to be resolved before the range check below: its id is 2, which that
    // check would otherwise turn into English.
    if (language == eCurrentLanguage)
        language = CurrentLanguage();
    // Covers the bound variable as well as the argument, since a variable filled from stored data
    // can hold any number. If it holds 2 itself, it is not resolved again but ends up as English.
    // After this line the column is between 0 and 4.
    if (language < ceFirstLanguage || language > ceLastLanguage)
        language = ceFirstLanguage;
    // The row is the first row of the id's group plus the last two digits of the id. Groups 0 and
    // 1 hold 3 and 17 ids, so group 2 starts at row 20 and id 201 is in row 21. Id 150 lies beyond
    // the end of group 1 and gets row 0, the texts of eNo.
    const char* const* pszRow = a_szString[cNamedValuesEnumerator[value]];
    // For French, 902 - 900 = 2 selects the third column.
    const char* szText = pszRow[language - ceFirstLanguage];
    // The fallback works cell by cell, so a screen in another language can show single English
    // texts among translated ones. A row whose English cell is empty too gives an empty string.
    if (szText[0] == '\0')
        szText = pszRow[0];
    return szText;
}

// Both banners are ordinary named values, so the language rules of String apply to them as well.
std::string VersionString(EValue language)
{
    return String(g_fIsBrintok ? eVersionBrintok : eVersionQuorvel, language);
}

}  // namespace NNamedValues
