// Replaced by the preview and designer sources.
