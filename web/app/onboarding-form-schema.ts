// The first-run form's rules, loaded at the form's first check: the page paints without zod.
import { zodResolver } from '@hookform/resolvers/zod';
import { z } from 'zod';
import { splitNames } from '@/model/text';

export const onboardingFormSchema = z.object({
  clubPassword: z.string({ error: 'Le mot de passe est obligatoire.' }).min(1, 'Le mot de passe est obligatoire.'),
  boats: z
    .string({ error: 'Entrez au moins un bateau.' })
    .refine((text) => splitNames(text).length > 0, 'Entrez au moins un bateau.'),
  routes: z.string().optional(),
  rowers: z
    .string({ error: 'Entrez au moins un rameur.' })
    .refine((text) => splitNames(text).length > 0, 'Entrez au moins un rameur.'),
});

export type OnboardingFormValues = z.infer<typeof onboardingFormSchema>;

export const onboardingResolver = zodResolver(onboardingFormSchema);
