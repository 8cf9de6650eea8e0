// The form rule of a date text, apart from the date helpers: only the forms that check dates load zod.
import { z } from 'zod';
import { isValidDateText } from './dates';

/** A form field holding a date text. */
export const dateStringSchema = z
  .string({ error: 'Date invalide' })
  .refine((text) => isValidDateText(text), { message: 'Date invalide' });
