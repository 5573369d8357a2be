/*
 * Builds and reads the manifest.json of an output folder. Provenance gathers inputs by role and
 * may start a file's digest early. writeManifest takes each input's SHA-256 from such an early
 * digest when one exists for the same path, and otherwise hashes the file on the spot. A file that
 * cannot be hashed gets an error entry, and the manifest is still written. The JSON keeps
 * insertion order and is written through replaceFile. readManifest takes back only the seed, the
 * string details and the string settings, and turns any failure into one FileError naming the
 * file.
 */
#include "config/manifest.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/replace_file.h"
#include "common/sha256.h"
#include "common/text.h"
#include "common/version.h"
#include "config/ini.h"

namespace tivara {

// The role and path pair is the duplicate test, so one file under two roles is listed twice while
// an exact repeat is dropped; inputs keep the order of their first addition.
void Provenance::addInput(std::string role, const std::filesystem::path& file) {
    const std::pair<std::string, std::filesystem::path> entry{std::move(role), file};
    if (std::find(inputs.begin(), inputs.end(), entry) == inputs.end()) inputs.push_back(entry);
}

void Provenance::addInputDigestedAhead(std::string role, const std::filesystem::path& file) {
    addInput(std::move(role), file);
    // The digest is pushed even when addInput dropped a repeat, so digestsAhead can hold several
    // entries for one file; digestOf uses the first that matches.
    digestsAhead.push_back(std::make_shared<const FileDigest>(file));
}

namespace {

// Paths are compared lexically as given, so an early digest serves only the same spelling of the
// path; any other input is hashed now on this thread.
std::string digestOf(const Provenance& provenance, const std::filesystem::path& file) {
    for (const auto& ahead : provenance.digestsAhead) {
        if (ahead->file() == file) return ahead->digest();
    }
    return sha256File(file);
}

}  // namespace

void writeManifest(const std::filesystem::path& dir, const Provenance& provenance,
                   const Config* settings) {
    using nlohmann::ordered_json;
    ordered_json m;
    m["program"] = provenance.program;
    m["version"] = std::string(programVersion());
    m["commit"] = std::string(buildCommit());
    if (!provenance.commandLine.empty()) m["commandLine"] = provenance.commandLine;
    if (!provenance.windowAction.empty()) m["windowAction"] = provenance.windowAction;
    // The key is always written. Null stands for a random seed, and readManifest reads it back as
    // none because it accepts only an unsigned number.
    m["seed"] = provenance.seed ? ordered_json(*provenance.seed) : ordered_json(nullptr);
    ordered_json inputs = ordered_json::array();
    for (const auto& [role, file] : provenance.inputs) {
        ordered_json input;
        input["role"] = role;
        input["path"] = pathText(file);
        // Catching per input keeps one unreadable file from stopping the manifest: that entry gets
        // a null sha256 plus the exception text, and the loop goes on.
        try {
            input["sha256"] = digestOf(provenance, file);
        } catch (const std::exception& e) {
            input["sha256"] = nullptr;
            input["error"] = e.what();
        }
        inputs.push_back(std::move(input));
    }
    // The landmark CSV is gone by now, so its entry has only a role and the digest taken at read
    // time, with no path, and it comes after all other inputs.
    if (provenance.landmarksSha256) {
        inputs.push_back({{"role", "landmarks"}, {"sha256", *provenance.landmarksSha256}});
    }
    m["inputs"] = std::move(inputs);
    if (settings) {
        ordered_json sections = ordered_json::object();
        // ordered_json keeps the order Config gives. A key repeated within a section would
        // overwrite its earlier value through operator[].
        for (const Config::Section& section : settings->sections()) {
            ordered_json keys = ordered_json::object();
            for (const auto& [key, value] : section.entries) keys[key] = value;
            sections[section.name] = std::move(keys);
        }
        m["settings"] = std::move(sections);
    }
    if (!provenance.details.empty()) {
        ordered_json details = ordered_json::object();
        for (const auto& [key, value] : provenance.details) details[key] = value;
        m["details"] = std::move(details);
    }
    // Replaced as the other outputs are; invalid UTF-8 in a path is written as U+FFFD.
    replaceFile(dir / "manifest.json",
                m.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n");
}

ManifestRecord readManifest(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / "manifest.json";
    ManifestRecord record;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("it cannot be opened");
        // A parse error throws, and so do the two runtime_errors around it; each becomes the
        // single FileError below, with its own text after the file name.
        const nlohmann::json m = nlohmann::json::parse(in);
        if (!m.is_object()) throw std::runtime_error("it holds no JSON object");
        // A negative, fractional or null seed is not an error here: record.seed simply stays
        // empty.
        if (const auto seed = m.find("seed"); seed != m.end() && seed->is_number_unsigned()) {
            record.seed = seed->get<std::uint64_t>();
        }
        if (const auto details = m.find("details"); details != m.end() && details->is_object()) {
            for (const auto& [key, value] : details->items()) {
                if (value.is_string()) record.details.emplace_back(key, value.get<std::string>());
            }
        }
        if (const auto settings = m.find("settings");
            settings != m.end() && settings->is_object()) {
            for (const auto& [name, keys] : settings->items()) {
                if (!keys.is_object()) continue;
                // Plain nlohmann::json keeps object keys sorted, so sections and keys come back in
                // alphabetical order, not in the order they were written. A non-object section is
                // skipped, and a non-string value within a section is dropped.
                auto& section = record.settings.emplace_back(name, decltype(record.settings)::value_type::second_type{});
                for (const auto& [key, value] : keys.items()) {
                    if (value.is_string()) section.second.emplace_back(key, value.get<std::string>());
                }
            }
        }
    } catch (const std::exception& e) {
        throw FileError("cannot read " + pathText(file) + ": " + e.what());
    }
    return record;
}

}  // namespace tivara
