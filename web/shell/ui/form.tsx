// Form parts over react-hook-form: the provider, one bound field, and a label that turns red on error.
// The screen makes the form handle; these parts only share it and read its validation state.
import { createContext, useContext, type ComponentProps } from 'react';
import {
  Controller,
  FormProvider,
  useFormContext,
  useFormState,
  type ControllerProps,
  type FieldPath,
  type FieldValues,
} from 'react-hook-form';
import { mergeClassNames } from '@/model/class-names';
import { Label } from './label';

export { Label };

export const Form = FormProvider;

const FormFieldContext = createContext<{ name: string } | null>(null);

export function FormField<
  TFieldValues extends FieldValues = FieldValues,
  TName extends FieldPath<TFieldValues> = FieldPath<TFieldValues>,
>(props: ControllerProps<TFieldValues, TName>) {
  return (
    <FormFieldContext.Provider value={{ name: props.name }}>
      <Controller {...props} />
    </FormFieldContext.Provider>
  );
}

export function useFormField() {
  const field = useContext(FormFieldContext);
  if (!field) throw new Error('useFormField should be used within <FormField>');
  const { getFieldState } = useFormContext();
  const formState = useFormState({ name: field.name });
  return { name: field.name, ...getFieldState(field.name, formState) };
}

export function FormLabel({ className, ...props }: ComponentProps<typeof Label>) {
  const { error } = useFormField();
  return <Label className={mergeClassNames(error && 'text-error-600', className)} {...props} />;
}

/** The ids of the lines under a field, made from the field's own id. */
export const helpLineId = (fieldId: string) => `${fieldId}-help`;
export const errorLineId = (fieldId: string) => `${fieldId}-error`;

/**
 * What ties a field to the lines under it, so a screen reader says them with the field: the help line
 * and the error line describe it, and it is invalid while it has an error.
 */
export function describedField(fieldId: string, { error, help = false }: { error?: string; help?: boolean }) {
  const lines = [help && helpLineId(fieldId), error && errorLineId(fieldId)].filter(Boolean);
  return {
    'aria-invalid': error ? true : undefined,
    'aria-describedby': lines.length > 0 ? lines.join(' ') : undefined,
  } as const;
}

/** The error line under a field, with the id that `describedField` names; nothing while the field is valid. */
export function FieldError({ fieldId, message, className }: { fieldId: string; message?: string; className?: string }) {
  if (!message) return null;
  return (
    <p id={errorLineId(fieldId)} className={mergeClassNames('form-error', className)}>
      {message}
    </p>
  );
}
