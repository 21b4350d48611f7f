# No folder rules: the root is checked by its layers alone.
