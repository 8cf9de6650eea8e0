// Theme of the style sheet: the club's steel-blue, error and success scales beside Tailwind's own (sRGB values).
// Only classes named in web/ sources and the page file are generated.
import type { Config } from 'tailwindcss';
import forms from '@tailwindcss/forms';
import animate from 'tailwindcss-animate';

export default {
  content: ['./index.html', './web/**/*.{ts,tsx}'],
  theme: {
    extend: {
      colors: {
        'steel-blue': {
          50: '#f3f6fc',
          100: '#e7eef7',
          200: '#c9d9ee',
          500: '#4480c1',
          // 500 darkened in its own hue to the least that carries white text at 4.5:1.
          550: '#3e79ba',
          600: '#2d5f9c',
          700: '#254c7f',
          800: '#22426a',
          900: '#213859',
        },
        error: {
          50: '#fef2f2',
          100: '#fee2e2',
          200: '#fecaca',
          300: '#fca5a5',
          600: '#dc2626',
          700: '#b91c1c',
          800: '#991b1b',
          900: '#7f1d1d',
        },
        success: {
          700: '#15803d',
        },
        // Tailwind's greys darkened in their own hue to the least that reads at 4.5:1: 400 on white,
        // 500 on gray-100 and on gray-200.
        gray: {
          450: '#6e7788',
          550: '#69707e',
          575: '#626875',
        },
      },
      fontFamily: {
        sans: ['Roboto', 'Inter', 'sans-serif'],
        mono: ['"Roboto Mono"', 'monospace', 'mono'],
      },
    },
  },
  plugins: [forms, animate],
} satisfies Config;
