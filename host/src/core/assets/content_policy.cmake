# rirozu_content_policy_source(<output.cpp>): writes the C++ table of policy/content-policy.json at configure
# time (CMake reruns when the file changes), so the host and the page tooling read one policy.
function(rirozu_content_policy_source output)
  get_filename_component(repository ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../../.. ABSOLUTE)
  set(source ${repository}/policy/content-policy.json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} json)

  # Each text becomes a C++ string literal; none of the policy's texts holds a quote or a backslash.
  set(tables "")
  set(rows "")
  string(JSON directiveCount LENGTH "${json}" directives)
  math(EXPR lastDirective "${directiveCount} - 1")
  foreach(d RANGE ${lastDirective})
    string(JSON name GET "${json}" directives ${d} 0)
    string(JSON length LENGTH "${json}" directives ${d})
    set(sources "")
    math(EXPR lastSource "${length} - 1")
    foreach(s RANGE 1 ${lastSource})
      string(JSON text GET "${json}" directives ${d} ${s})
      string(APPEND sources "\"${text}\", ")
    endforeach()
    string(APPEND tables "constexpr std::string_view sources${d}[] = {${sources}};\n")
    string(APPEND rows "    {\"${name}\", sources${d}},\n")
  endforeach()
  set(scriptSources "")
  string(JSON scriptCount LENGTH "${json}" scriptSources)
  math(EXPR lastScript "${scriptCount} - 1")
  foreach(s RANGE ${lastScript})
    string(JSON text GET "${json}" scriptSources ${s})
    string(APPEND scriptSources "\"${text}\", ")
  endforeach()

  string(JSON developmentServer GET "${json}" developmentServer)

  file(CONFIGURE OUTPUT ${output} @ONLY CONTENT [=[
// Generated from policy/content-policy.json; do not edit.
#include "core/assets/content_policy_template.h"

namespace rirozu {
namespace {

@tables@
constexpr PolicyTemplateDirective directives[] = {
@rows@};
constexpr std::string_view scriptSources[] = {@scriptSources@};

}  // namespace

const PolicyTemplate kContentPolicyTemplate{directives, scriptSources, "@developmentServer@"};

}  // namespace rirozu
]=])
endfunction()
