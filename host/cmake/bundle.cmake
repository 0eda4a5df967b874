# Which interface bundle the host embeds.
# talvo_pick_bundle(<out-var> <explicit-dir> <built-dir> <allow-placeholder> <placeholder-dir>):
# the explicit folder when given, else the built one once it holds index.html, else the placeholder
# when allowed; otherwise configuring stops, so that a release never ships without the interface.
function(talvo_pick_bundle out explicit built allow placeholder)
  if(explicit)
    set(${out} "${explicit}" PARENT_SCOPE)
  elseif(EXISTS "${built}/index.html")
    set(${out} "${built}" PARENT_SCOPE)
  elseif(allow)
    set(${out} "${placeholder}" PARENT_SCOPE)
  else()
    message(FATAL_ERROR "host: no interface bundle in ${built} (its index.html is missing). Build it first "
                        "(make bundle), or point TALVO_BUNDLE_DIR at one; -DTALVO_ALLOW_PLACEHOLDER_BUNDLE=ON "
                        "embeds the placeholder page instead.")
  endif()
endfunction()
