#include "browser_support.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "run_program.hpp"

std::string find_chromium() {
    if (const char* given = std::getenv("CHROMIUM")) return given;
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return "";
}

std::string run_browser(const std::string& browser, const std::string& page, const std::string& query,
                        const std::string& screenshot, bool virtual_time) {
    scratch_directory profile;
    std::string command = "'" + browser + "' --headless --disable-gpu --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --allow-file-access-from-files"
                          " --user-data-dir='" + profile.path.string() + "'";
    if (geteuid() == 0) command += " --no-sandbox";  // chromium refuses to start as root otherwise
    if (virtual_time) command += " --virtual-time-budget=10000";
    command += screenshot.empty() ? " --dump-dom" : " --window-size=800,600 --screenshot='" + screenshot + "'";
    command += " 'file://" + page + "?" + query + "' 2>/dev/null";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
    return output;
}

std::map<std::string, std::string> page_answer(const std::string& dom) {
    std::map<std::string, std::string> words;
    const std::string start = "<pre id=\"result\">";
    const size_t at = dom.find(start);
    if (at == std::string::npos) return words;
    const size_t end = dom.find("</pre>", at);
    std::istringstream text(dom.substr(at + start.size(), end - at - start.size()));
    std::string word;
    while (text >> word) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos) words[word.substr(0, equals)] = word.substr(equals + 1);
    }
    const size_t message = dom.find("message=\"", at);
    if (message != std::string::npos && message < end) {
        const size_t close = dom.rfind('"', end);
        words["message"] = dom.substr(message + 9, close - message - 9);
    }
    return words;
}

std::string fnv1a(const std::vector<uint8_t>& bytes) {
    uint32_t hash = 0x811c9dc5u;
    for (uint8_t byte : bytes) hash = (hash ^ byte) * 0x01000193u;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}
