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
