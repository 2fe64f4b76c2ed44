// Models read from texts held in memory: a map of file names to their content
// stands for the file system, so a test states every file it reads.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "checks.h"
#include "model.h"

using Files = std::map<std::string, std::string>;

// A model of the named files (read in order) out of `files`, finished.
inline std::unique_ptr<model::Model> model_of(const Files& files, const std::vector<std::string>& names) {
  auto m = std::make_unique<model::Model>([files](const std::string& path, model::FileText& text, std::string& reason) {
    auto it = files.find(path);
    if (it == files.end()) {
      reason = "No such file or directory";
      return false;
    }
    text.assign(it->second);
    return true;
  });
  for (const std::string& name : names) m->add_file(name);
  m->finish();
  return m;
}

// Every finding of reading and of the checks as its line, in order.
inline std::vector<std::string> finding_lines(const model::Model& m, const model::CheckOptions& options = {}) {
  std::vector<model::Finding> all = m.findings;
  if (!m.read_failed()) {
    std::vector<model::Finding> checks = model::run_checks(m, options);
    all.insert(all.end(), checks.begin(), checks.end());
  }
  model::sort_findings(all);
  std::vector<std::string> lines;
  for (const model::Finding& f : all) lines.push_back(model::finding_line(m, f));
  return lines;
}
