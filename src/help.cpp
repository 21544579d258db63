// The help text: the usage that "help" prints.
#include "customfieldsadaptor.h"

namespace CFAdaptor {

namespace {

// One entry is one printed line, and R"()" gives a blank one. The raw literals let quotes and
// percent signs stand unescaped, so %KORVEXALCLI% is printed as it is. A closing parenthesis
// directly before a double quote ends a raw literal, which is why an entry whose text ends in a
// parenthesis shows two of them. Keep the comma after each entry: without it the compiler joins
// two neighbouring literals into one line and reports nothing. Nothing ties this text to the verbs
// table in the parser, so a command added, renamed or removed there has to be changed here by
// hand.
const char *const helpLines[] = {
    R"(korvexal-cli - CLI tool to access and manage Korvexal Agent Custom Fields.)",
    R"(  --direct-out - optional modifier for Windows to force use 'stdout/stderr' instead of 'WriteConsoleW/WriteFile'. For e.g.: %KORVEXALCLI% --direct-out get <attribute name>)",
    R"()",
    R"(Usage:)",
    R"(  help - show this text)",
    R"(  Device global / Role fields:)",
    R"(    get <attribute name> - get value of the attribute with specified name)",
    R"(        hint: 'secure' fields accessible only from automation scripts)",
    R"(    set <attribute name> "<attribute value / comma-separated values list>" - set value to the specified attribute (quotes required if you have spaces in value))",
    R"(        --stdin - optional modifier to use piped data. For e.g.: dir | %KORVEXALCLI% set --stdin <attribute name>)",
    R"(    clear <attribute name> - clear value (represents as NULL))",
    R"(    options <attribute name> - get list of the valid values for attribute name (actual for drop-down and multi-select attributes))",
    R"(  Documentation fields read:)",
    R"(    templates - get list of the templates, which has documents and attributes)",
    R"(        --ids, --names - optional modifiers)",
    R"(    documents "<template id/name>" - get list of the documents for template by id or name (quotes required))",
    R"(        --ids, --names - optional modifiers)",
    R"(    get "<template id/name>" "<document name>" <attribute name> - get attribute from document by document name and template id/name (quotes required))",
    R"(    get "<single template name>" <attribute name> - get attribute from single document by template name (quotes required))",
    R"(  Documentation fields write:)",
    R"(    org-set "<template id/name>" "<document name>" <attribute name> "<attribute value / comma-separated values list>" - set attribute to the specified document/attribute by document name and template id/name (quotes required))",
    R"(    org-set "<single template name>" <attribute name> "<attribute value / comma-separated values list>" - set attribute to single document/attribute by template name (quotes required))",
    R"(    org-clear "<template id/name>" "<document name>" <attribute name> - clear value of document by document name and template id/name (quotes required, represents as NULL))",
    R"(    org-clear "<single template name>" <attribute name> - clear value of single document by template name (quotes required, represents as NULL))",
    R"(    org-options "<template id/name>" "<document name>" <attribute name> - get list of the valid values for document attribute name by document name and template id/name (actual for drop-down and multi-select attributes))",
    R"(    org-options "<single template name>" <attribute name> - get list of the valid values for single document attribute name by template name (actual for drop-down and multi-select attributes))",
    R"()",
    R"(  Device tags:)",
    R"(    tag-get - get list of the assigned device tags)",
    R"(    tag-options - get list of the available device tags)",
    R"(        hint: device tags accessible only from automation scripts)",
    R"(    tag-set "<tag name>" - assign/add specified tag to device (quotes required if you have spaces in tag name))",
    R"(        hint: recommended to avoid/strip special symbols in tag names, because terminal emulators can interpret them even in quotes)",
    R"(    tag-clear "<tag name>" - unassign/remove specified tag from device (quotes required if you have spaces in tag name))",
    R"()",
    R"(Output format:)",
    R"(  exit codes: 0 - Success, 1 - Error)",
    R"(    on success: exit with 0)",
    R"(    on error:   exit with 1 and print error description)",
    R"(  to read exit code: Win: 'echo %errorlevel%', Unix: 'echo $?')",
    R"()",
    R"(Attribute types:)",
    R"(  CheckBox - Boolean type, acceptable values: 0, 1, true, false)",
    R"(  Numeric - Integer type, values range from -2147483648 to 2147483647, supports Advanced Input filter settings)",
    R"(  Decimal - Float type, values range from -9999999.999999 to 9999999.999999, supports Advanced Input filter settings)",
    R"(  TextMultiLine, Text - regular string)",
    R"(  TextEmail - regular string, should match basic RFC 5322 Email format (Latin letters in lower/upper cases, digits, @, _ and .))",
    R"(  TextIpAddress - regular string, should match IPv4 or IPv6 format, supports Advanced Input filter settings)",
    R"(  TextPhone - regular string, should match E.164 phone number format)",
    R"(  TextUrl - regular string, should be valid URL with 'scheme://' part)",
    R"(  TextEncrypted - regular encrypted string, supports Advanced Input filter settings (write-only for Documentation))",
    R"(  DateTime - Integer seconds since start of Unix epoch or ISO format 'yyyy-MM-ddTHH:mm:ss' without TimeZone (UTC))",
    R"(  Date - Integer seconds since start of Unix epoch or ISO format 'yyyy-MM-dd')",
    R"(  Time - Integer seconds since start of the day (0-86400) or ISO format 'HH:mm:ss' without TimeZone (UTC))",
    R"(  MultiSelect - list of unique options (see <options> command))",
    R"(  MultiSelectNode, MultiSelectClient, MultiSelectClientLocation - (read-only by CLI) organization-related data)",
    R"(  Dropdown - one unique option (see <options> command))",
    R"(  DropdownNode, DropdownClient, DropdownClientLocation - (read-only by CLI) organization-related data)",
    R"(  Attachment - (read-only by CLI) JSON-object with information about file)",
    R"(  WYSIWYG - JSON-object with HTML and TEXT content (image blob upload not supported by CLI))",
};

} // namespace

// Writes the help itself instead of returning it as a result text. On success runHelp therefore
// answers with code 0 and an empty text, for which printOutput in the process entry still writes
// its newline, so the help is followed by one blank line. On false, runHelp passes errorText to
// standardOutputFailure, and that becomes the command's result. The command line is not looked at,
// so further arguments after "help" change nothing.
bool printHelp(QString &errorText)
{
    // The lines are gathered into one string first, so that there is a single write and a single
    // outcome to report, rather than a check after each line.
    QString text;
    // The newline is added here, so the entries must not carry their own. The loop takes its
    // bounds from the array, and entries can be added or dropped without a count to adjust.
    // QLatin1String reads each byte as one character: plain ASCII comes out unchanged, but a UTF-8
    // letter of two bytes would be printed as two wrong characters.
    for (const char *line : helpLines)
        text += QLatin1String(line) + QLatin1Char('\n');
    // The outcome is handed on unchanged; nothing is printed about a failure here, since the
    // caller turns it into the message and the exit code.
    return writeStandardOutput(text, errorText);
}

} // namespace CFAdaptor
