import { createTheme, DEFAULT_THEME, type MantineColorsTuple } from '@mantine/core';
import '../core/ui/emojiFont.css';

/** A palette with its shades from 6 on replaced: those carry text, filled buttons and outlines. */
function deepened(name: 'blue' | 'red' | 'gray', from6: [string, string, string, string]): MantineColorsTuple {
  const base = DEFAULT_THEME.colors[name];
  return [base[0], base[1], base[2], base[3], base[4], base[5], ...from6];
}

// Shade 6 is what `color="blue"`, `c="red"`, filled buttons and `c="dimmed"` (gray 6) resolve to: each
// reaches 4.5:1 against white and the palettes' light tints (0 to 2), so text, buttons, the active
// navigation entry, selected rows and red actions pass WCAG AA without per-component colours. Shades 0
// to 5 (backgrounds, borders) keep the default look.
export const theme = createTheme({
  primaryColor: 'blue',
  colors: {
    blue: deepened('blue', ['#1971c2', '#1864ab', '#155a96', '#124c80']),
    red: deepened('red', ['#c92a2a', '#b02525', '#9c2020', '#861b1b']),
    gray: deepened('gray', ['#5c636a', DEFAULT_THEME.colors.gray[7], DEFAULT_THEME.colors.gray[8], DEFAULT_THEME.colors.gray[9]]),
  },
  // The colour emoji face comes first, so that emoji never fall to the text fonts' flat outlines.
  fontFamily: '"Talvo Emoji", system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif',
  defaultRadius: 'md',
  components: {
    // The corner cross of every dialog and sheet is named for screen readers. Plain objects rather than
    // Modal.extend and Drawer.extend, which would bring both components into the first screen's code.
    Modal: { defaultProps: { closeButtonProps: { 'aria-label': 'Close' } } },
    Drawer: { defaultProps: { closeButtonProps: { 'aria-label': 'Close' } } },
  },
});
