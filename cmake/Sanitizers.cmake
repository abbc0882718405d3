# AddressSanitizer + UndefinedBehaviorSanitizer for the whole build when KICKS_SANITIZE is on.
if(KICKS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
