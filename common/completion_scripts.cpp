#include "completion_scripts.hpp"

#include <cctype>
#include <cstring>
#include <vector>

#include "table_words.hpp"

namespace {

// A list of words ("a, b and c", or "a b c") as its words.
std::vector<std::string> words_of(const char* list) {
    std::vector<std::string> words;
    std::string word;
    for (const char* at = list;; ++at) {
        const bool apart = *at == '\0' || *at == ' ' || *at == ',';
        if (!apart) {
            word += *at;
            continue;
        }
        if (!word.empty() && word != "and") words.push_back(word);
        word.clear();
        if (*at == '\0') break;
    }
    return words;
}

std::string joined(const std::vector<std::string>& words, const char* between) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
    return text;
}

// The extensions a kind of file completes to, blank-separated.
const char* extensions_of(completion kind) {
    switch (kind) {
        case completion::table: return "tab";
        case completion::picture: return "png jpg jpeg";
        case completion::effect: return "eff";
        default: return "";
    }
}

// A bash command that fills COMPREPLY for a value or operand of a kind.
std::string bash_reply(completion kind, const char* words, const std::string& helper) {
    switch (kind) {
        case completion::nothing: return "COMPREPLY=()";
        case completion::words: return std::string("COMPREPLY=($(compgen -W '") + (words ? words : "") + "' -- \"$cur\"))";
        case completion::file: return helper + " '' ''";
        case completion::folder: return helper + " '' '' folders";
        case completion::table: return helper + " 'tab' '" + table_word_list() + "'";
        case completion::picture:
        case completion::effect: return helper + " '" + extensions_of(kind) + "' ''";
        case completion::extensions: return helper + " '" + (words ? words : "") + "' ''";
        case completion::table_extensions: return helper + " '" + (words ? words : "") + "' '" + table_word_list() + "'";
    }
    return "COMPREPLY=()";
}

std::string shell_name(const char* program) {
    std::string name = program;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

// The description zsh shows, from the help's first line, without what
// _arguments reads as syntax.
std::string zsh_description(const char* help) {
    std::string text;
    for (const char* at = help; *at != '\0' && *at != '\n'; ++at) {
        if (*at == '[' || *at == ']') continue;
        if (*at == '\'') {
            text += "'\\''";
        } else if (*at == ':') {
            text += "\\:";
        } else {
            text += *at;
        }
    }
    return text;
}

// "tab|npy" of "tab npy", each in either case as bash's helper takes them.
std::string zsh_patterns(const char* words) {
    std::string patterns;
    for (const std::string& word : words_of(words != nullptr ? words : "")) {
        std::string upper = word;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        patterns += (patterns.empty() ? "" : "|") + word + "|" + upper;
    }
    return patterns;
}

// _arguments calls an action word with its own options (-J, -X, ...),
// which _alternative refuses; an action in braces it evaluates as written.
std::string zsh_action(completion kind, const char* words) {
    switch (kind) {
        case completion::nothing: return " ";
        case completion::words: return std::string("(") + (words ? words : "") + ")";
        case completion::file: return "_files";
        case completion::folder: return "_files -/";
        case completion::table:
            return "{_alternative 'files:table:_files -g \"*.tab(-.)\"' 'words:word:(" + table_word_list() + ")'}";
        case completion::picture: return "_files -g \"*.(png|jpg|jpeg)(-.)\"";
        case completion::effect: return "_files -g \"*.eff(-.)\"";
        case completion::extensions: return "_files -g \"*.(" + zsh_patterns(words) + ")(-.)\"";
        case completion::table_extensions:
            return "{_alternative 'files:file:_files -g \"*.(" + zsh_patterns(words) + ")(-.)\"' 'words:word:(" +
                   table_word_list() + ")'}";
    }
    return " ";
}

}  // namespace

std::string table_word_list() { return table_words_joined(" ", " "); }

namespace {

// The helper every script defines: files of some extensions (any case),
// folders, and words. compgen's names are taken a line each (mapfile), never
// split at blanks nor expanded as patterns: "my table.tab" and "x*.tab" stay
// one name each.
std::string bash_files_helper(const std::string& helper) {
    const std::string add = "mapfile -t -O ${#reply[@]} reply < <(compgen ";
    return helper + "() {\n"
                    "    local extension reply=()\n"
                    "    compopt -o filenames 2>/dev/null\n"
                    "    [ -n \"$2\" ] && " + add + "-W \"$2\" -- \"$cur\")\n"
                    "    if [ \"$3\" = folders ]; then " + add + "-d -- \"$cur\")\n"
                    "    elif [ -z \"$1\" ]; then " + add + "-f -- \"$cur\")\n"
                    "    else\n"
                    "        " + add + "-d -- \"$cur\")\n"
                    "        for extension in $1; do\n"
                    "            " + add + "-f -X \"!*.$extension\" -- \"$cur\")\n"
                    "            " + add + "-f -X \"!*.${extension^^}\" -- \"$cur\")\n"
                    "        done\n"
                    "    fi\n"
                    "    COMPREPLY=(\"${reply[@]}\")\n"
                    "}\n";
}

// The options: a value apart after its option, or glued after "--name="
// (bash splits "--name=value" at "=", COMP_WORDBREAKS: the option is then
// the word before the "="), and the options' own forms.
std::string bash_option_cases(const program_options& options, const std::string& helper) {
    std::vector<std::string> all_forms;
    std::string prev_cases, cur_cases;
    for (size_t i = 0; i < options.count; ++i) {
        const option_row& row = options.rows[i];
        const std::string long_form = std::string("--") + row.name;
        if (row.letter != 0) all_forms.push_back(std::string("-") + row.letter);
        all_forms.push_back(long_form + (row.value == option_value::required ? "=" : ""));
        if (row.value != option_value::required) continue;
        const std::string reply = bash_reply(row.completes, row.words, helper);
        const std::string short_case = row.letter != 0 ? std::string("-") + row.letter + "|" : "";
        prev_cases += "        " + short_case + long_form + "|" + long_form + "=) " + reply + "; return ;;\n";
        cur_cases += "        " + long_form + "=*) cur=${cur#*=}; " + reply + "; return ;;\n";
    }
    all_forms.emplace_back("--help");
    all_forms.emplace_back("--version");
    std::string script;
    if (!prev_cases.empty()) script += "    case $prev in\n" + prev_cases + "    esac\n";
    return script + "    case $cur in\n" + cur_cases + "        -*) COMPREPLY=($(compgen -W '" + joined(all_forms, " ") +
           "' -- \"$cur\")); compopt -o nospace 2>/dev/null; [[ ${COMPREPLY[0]} == *= ]] || compopt +o nospace "
           "2>/dev/null; return ;;\n"
           "    esac\n";
}

// The word being completed and the one before it, as bash broke them.
const char* const BASH_CURRENT_WORDS = "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
                                       "    (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                                       "    [ \"$cur\" = = ] && { prev=${COMP_WORDS[COMP_CWORD-1]}=; cur=; }\n"
                                       "    [ \"$prev\" = = ] && (( COMP_CWORD > 1 )) && prev=${COMP_WORDS[COMP_CWORD-2]}=\n";

// Which operand the cursor is on (the words before it that are neither
// options nor their values apart) and whether "--" ended the options.
std::string bash_operand_count(const program_options& options) {
    std::vector<std::string> taking_values;
    for (size_t i = 0; i < options.count; ++i) {
        const option_row& row = options.rows[i];
        if (row.value != option_value::required) continue;
        if (row.letter != 0) taking_values.push_back(std::string("-") + row.letter);
        taking_values.push_back(std::string("--") + row.name);
    }
    std::string script = "    local i word operand=0 skip=0 ended=0\n"
                         "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                         "        word=${COMP_WORDS[i]}\n"
                         "        if ((skip)); then ((skip--)); continue; fi\n"
                         "        if ((ended)); then ((++operand)); continue; fi\n"
                         "        case $word in\n";
    // An option's value apart, or after "=" where bash broke the word there.
    if (!taking_values.empty()) {
        script += "            " + joined(taking_values, "|") + ") skip=1; [ \"${COMP_WORDS[i+1]}\" = = ] && skip=2 ;;\n";
    }
    script += "            =) skip=1 ;;\n"
              "            --) ended=1 ;;\n"
              "            -*) ;;\n"
              "            *) ((++operand)) ;;\n"
              "        esac\n"
              "    done\n";
    return script;
}

// What the operand the cursor is on completes to.
std::string bash_operand_cases(const program_options& options, const std::string& helper) {
    std::string script = "    case $operand in\n";
    for (size_t i = 0; i < options.operand_count; ++i) {
        const bool last = i + 1 == options.operand_count;
        script += "        " + (last ? std::string("*") : std::to_string(i)) + ") " +
                  bash_reply(options.operand_completions[i], options.operand_words, helper) + " ;;\n";
    }
    return script + "    esac\n";
}

}  // namespace

std::string bash_completion(const program_options& options) {
    const std::string name = shell_name(options.program);
    const std::string helper = "_" + name + "_files";
    return "# bash completion for " + std::string(options.program) + ", made from its option rows\n" +
           bash_files_helper(helper) + "_" + name + "() {\n" + BASH_CURRENT_WORDS + bash_operand_count(options) +
           // After "--" every word is an operand, "-dash.tab" too.
           "    if ((!ended)); then\n" + bash_option_cases(options, helper) + "    fi\n" +
           bash_operand_cases(options, helper) + "}\ncomplete -F _" + name + " " + options.program + "\n";
}

namespace {

// An action as a piece of a single-quoted rule of _arguments: its own quotes (those of
// _alternative's parts) closed and opened again around a \'.
std::string zsh_quoted_action(completion kind, const char* words) {
    std::string quoted;
    for (char c : zsh_action(kind, words)) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted;
}

}  // namespace

std::string zsh_completion(const program_options& options) {
    std::string script = "#compdef " + std::string(options.program) + "\n# zsh completion for " + options.program +
                         ", made from its option rows\n_arguments -s -S \\\n";
    for (size_t i = 0; i < options.count; ++i) {
        const option_row& row = options.rows[i];
        const std::string short_form = row.letter != 0 ? std::string("-") + row.letter : "";
        const std::string exclusive =
            row.repeats ? "*" : "(" + (short_form.empty() ? "" : short_form + " ") + "--" + row.name + ")";
        // {-i+,--picture=} names both forms; a row without a letter, its long form alone.
        const auto both = [&](const char* short_suffix, const char* long_suffix) {
            const std::string long_part = std::string("--") + row.name + long_suffix;
            return short_form.empty() ? long_part : "{" + short_form + short_suffix + "," + long_part + "}";
        };
        const std::string description = "[" + zsh_description(row.help) + "]";
        std::string forms, value;
        if (row.value == option_value::none) {
            forms = both("", "");
        } else if (row.value == option_value::required) {
            forms = both("+", "=");
            value = std::string(":") + row.value_name + ":" + zsh_quoted_action(row.completes, row.words);
        } else {
            forms = both("-", "=-");
            value = std::string("::") + row.value_name + ":" + zsh_quoted_action(row.completes, row.words);
        }
        script += "  '" + exclusive + "'" + forms + "'" + description + value + "' \\\n";
    }
    script += "  '(- *)--help[show the help]' \\\n  '(- *)--version[show the version]'";
    for (size_t i = 0; i < options.operand_count; ++i) {
        const bool last = i + 1 == options.operand_count;
        const std::string place = last ? "*" : std::to_string(i + 1);
        script += " \\\n  '" + place + ":operand:" + zsh_quoted_action(options.operand_completions[i], options.operand_words) +
                  "'";
    }
    return script + "\n";
}
