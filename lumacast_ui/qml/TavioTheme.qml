pragma Singleton
import Lumacast.Ui

// The theme in force. The app always runs dark; the tokens come from buildTavioTheme.
ThemeTokens {
    dark: true
}
