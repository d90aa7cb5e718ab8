# The layer order, checked by the build.
#
#   barcode, platform  <  model  <  print  <  drivers  <  dialogs, app
#
# A lower layer never includes or calls a higher one: the model declares the
# driver interface it calls (model/document_driver.h) and the language facts
# it asks for (model/language_facts.h); the print engine implements them and
# holds the language table (print/printer_language.h); the driver library
# fills in the table's factories (RegisterLanguageDrivers); the application
# wires them together at start.
#
# Each check links every object of one layer's library with the layers below
# it only, so a wrong-way call fails the link; the include-graph test
# (LayerOrder.IncludeGraph) refuses a wrong-way #include.
function(mx_layer_check name lib)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/cmake/layers/main.cpp)
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

mx_layer_check(mx_layer_model mx_model)
mx_layer_check(mx_layer_print mx_print)
mx_layer_check(mx_layer_drivers mx_drivers)

# The arrows of the include graph that the layer order forbids (folder: the
# folders it may not include from).
set(MX_FORBIDDEN_INCLUDES
  "barcode:platform,model,print,drivers,dialogs,app"
  "platform:model,print,drivers,dialogs,app"
  "model:print,drivers,dialogs,app"
  "print:drivers,dialogs,app"
  "drivers:dialogs,app")
